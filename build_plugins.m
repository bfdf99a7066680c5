function build_plugins(outroot)
%BUILD_PLUGINS Build the mttk plug-ins with mex, in MATLAB or GNU Octave.
%   BUILD_PLUGINS compiles the numeric kernels in kernels/src/ once, then
%   builds every gateway in mex/ into mex/bin/ and every gateway in
%   utils/mex/ into utils/mex/bin/, each linked against those kernel
%   objects, and copies each plug-in's help file next to it so that HELP
%   works. Then:
%
%     addpath(fullfile(pwd, 'mex', 'bin'), fullfile(pwd, 'utils', 'mex', 'bin'), ...
%             fullfile(pwd, 'utils'))
%
%   BUILD_PLUGINS(OUTROOT) writes OUTROOT/mex/bin and OUTROOT/utils/mex/bin
%   instead.
%
%   It needs a C++17 compiler that mex knows (mex -setup C++ in MATLAB).
root = fileparts(mfilename('fullpath'));
if nargin < 1
  outroot = root;
end

isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
includes = {['-I' fullfile(root, 'kernels', 'include')], ...
            ['-I' fullfile(root, 'gateway')]};
if isOctave
  flags = {'-std=c++17', '-ffp-contract=off'};
elseif ispc
  flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
else
  % No fused multiply-adds, so that every platform rounds alike.
  flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off'};
end
if ispc && ~isOctave
  objext = '.obj';
else
  objext = '.o';
end

% The kernels are shared by every plug-in: compile each source once into a
% scratch folder and link the plug-ins against the objects.
objdir = tempname();
mkdir(objdir);
cleanup = onCleanup(@() rmdir(objdir, 's'));
kernels = dir(fullfile(root, 'kernels', 'src', '*.cpp'));
objects = cell(1, numel(kernels));
for k = 1:numel(kernels)
  [~, name] = fileparts(kernels(k).name);
  fprintf('build_plugins: kernels/src/%s\n', kernels(k).name);
  source = fullfile(root, 'kernels', 'src', kernels(k).name);
  objects{k} = fullfile(objdir, [name objext]);
  if isOctave
    mex(flags{:}, includes{:}, '-c', source, '-o', objects{k});
  else
    mex(flags{:}, includes{:}, '-c', source, '-outdir', objdir);
  end
end

groups = {fullfile('mex'), fullfile('utils', 'mex')};
for g = 1:numel(groups)
  srcdir = fullfile(root, groups{g});
  outdir = fullfile(outroot, groups{g}, 'bin');
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  gateways = dir(fullfile(srcdir, '*.cpp'));
  for k = 1:numel(gateways)
    [~, name] = fileparts(gateways(k).name);
    fprintf('build_plugins: %s\n', fullfile(groups{g}, 'bin', name));
    sources = [{fullfile(srcdir, gateways(k).name)}, objects];
    if isOctave
      mex(flags{:}, includes{:}, '-o', fullfile(outdir, [name '.' mexext]), sources{:});
    else
      mex(flags{:}, includes{:}, '-outdir', outdir, '-output', name, sources{:});
    end
    help = fullfile(srcdir, [name '.m']);
    if exist(help, 'file')
      copyfile(help, outdir);
    end
  end
end
end
