function built = build_plugins(varargin)
%BUILD_PLUGINS Build the mttk plug-ins with mex, in MATLAB or GNU Octave.
%   BUILD_PLUGINS builds every plug-in that plugins.txt registers (the core
%   ones of mex/ into mex/bin/, the auxiliary ones of utils/mex/ into
%   utils/mex/bin/), each linked against the numeric kernels of
%   kernels/src/ and its subfolders (one a family, such as track/), which
%   it compiles once, and copies each plug-in's help file next to it so
%   that HELP works. A plug-in that is newer than every
%   source it is built from (its gateway, the gateway layer, the kernels,
%   plugins.txt) is up to date and left alone, and so is a kernel object
%   (kept in build/ of the output folder). Then put mttk on the path:
%
%     mttk_setup
%
%   BUILD_PLUGINS(NAME, ...) builds only the plug-ins named, for example
%   BUILD_PLUGINS('smoothpath').
%
%   BUILD_PLUGINS(..., 'outroot', OUTROOT) writes OUTROOT/mex/bin,
%   OUTROOT/utils/mex/bin and the kernel objects in OUTROOT/build instead.
%
%   BUILT = BUILD_PLUGINS(...) returns the names of the plug-ins it built.
%
%   It needs a C++17 compiler that mex knows (mex -setup C++ in MATLAB).
%   The compiler flags come from plugins.txt too; a new plug-in is one line
%   there.
%
%   See also MTTK_SETUP.
root = fileparts(mfilename('fullpath'));
outroot = root;
names = {};
k = 1;
while k <= numel(varargin)
  arg = varargin{k};
  if ~ischar(arg)
    error('mttk:build_plugins:badArgument', 'build_plugins: arguments must be plug-in names');
  elseif strcmpi(arg, 'outroot')
    if k == numel(varargin) || ~ischar(varargin{k + 1})
      error('mttk:build_plugins:badArgument', 'build_plugins: ''outroot'' needs a folder name');
    end
    outroot = varargin{k + 1};
    k = k + 2;
  else
    names{end + 1} = arg; %#ok<AGROW>
    k = k + 1;
  end
end

[entries, cxxflags, msvcflags] = read_plugin_list(fullfile(root, 'plugins.txt'));
[folders, plugins] = cellfun(@fileparts, entries, 'UniformOutput', false);
unknown = setdiff(names, plugins);
if ~isempty(unknown)
  error('mttk:build_plugins:unknownPlugin', ...
        'build_plugins: %s is not a plug-in; plugins.txt lists %s', ...
        unknown{1}, strjoin(plugins, ', '));
end
if ~isempty(names)
  keep = ismember(plugins, names);
  folders = folders(keep);
  plugins = plugins(keep);
end

% Everything a plug-in is built from besides its own gateway and help.
families = kernelfolders(fullfile(root, 'kernels', 'src'));
sources = cellfun(@(f) listing(fullfile(root, 'kernels', 'src', f), '*.cpp'), families, ...
                  'UniformOutput', false);
privates = cellfun(@(f) listing(fullfile(root, 'kernels', 'src', f), '*.hpp'), families, ...
                   'UniformOutput', false);
shared = [sources{:}, privates{:}, ...
          listing(fullfile(root, 'kernels', 'include', 'mttk'), '*.hpp'), ...
          listing(fullfile(root, 'gateway'), '*.hpp'), {fullfile(root, 'plugins.txt')}];
sharedTime = newest(shared);
todo = false(1, numel(plugins));
for p = 1:numel(plugins)
  source = fullfile(root, folders{p}, plugins{p});
  target = fullfile(outroot, folders{p}, 'bin', plugins{p});
  inputs = [{[source '.cpp']}, listing(fileparts(source), [plugins{p} '.m'])];
  todo(p) = max(sharedTime, newest(inputs)) > newest({[target '.' mexext]}) || ...
            (exist([source '.m'], 'file') == 2 && exist([target '.m'], 'file') ~= 2);
end
built = plugins(todo);
if ~any(todo)
  fprintf('build_plugins: every plug-in is up to date\n');
  return;
end

isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
includes = {['-I' fullfile(root, 'kernels', 'include')], ['-I' fullfile(root, 'gateway')]};
if isOctave
  flags = strsplit(cxxflags);
elseif ispc
  flags = {['COMPFLAGS=$COMPFLAGS ' msvcflags]};
else
  flags = {['CXXFLAGS=$CXXFLAGS ' cxxflags]};
end
if ispc && ~isOctave
  objext = '.obj';
else
  objext = '.o';
end

% The kernels are shared by every plug-in: compile each source once into
% OUTROOT/build (one folder per host and platform) and link the plug-ins
% against the objects. An object newer than its source, the kernel headers
% and plugins.txt is kept for the next run.
if isOctave
  host = 'octave';
else
  host = 'matlab';
end
objdir = fullfile(outroot, 'build', ['kernels-' host '-' mexext]);
if ~exist(objdir, 'dir')
  mkdir(objdir);
end
% A family's subfolder of kernels/src (track/, ...) gets a subfolder of
% objects of its own: its file names may repeat those of kernels/src.
headers = newest([privates{:}, listing(fullfile(root, 'kernels', 'include', 'mttk'), '*.hpp'), ...
                  {fullfile(root, 'plugins.txt')}]);
kernels = [sources{:}];
objects = cell(1, numel(kernels));
k = 0;
for j = 1:numel(families)
  famdir = fullfile(objdir, families{j});
  if ~exist(famdir, 'dir')
    mkdir(famdir);
  end
  for source = sources{j}
    k = k + 1;
    [~, name] = fileparts(source{1});
    objects{k} = fullfile(famdir, [name objext]);
    if max(headers, newest(source)) <= newest(objects(k))
      continue;
    end
    fprintf('build_plugins: %s\n', fullfile('kernels', 'src', families{j}, [name '.cpp']));
    if isOctave
      mex(flags{:}, includes{:}, '-c', source{1}, '-o', objects{k});
    else
      mex(flags{:}, includes{:}, '-c', source{1}, '-outdir', famdir);
    end
  end
end

for p = find(todo)
  name = plugins{p};
  srcdir = fullfile(root, folders{p});
  outdir = fullfile(outroot, folders{p}, 'bin');
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  fprintf('build_plugins: %s\n', fullfile(folders{p}, 'bin', name));
  sources = [{fullfile(srcdir, [name '.cpp'])}, objects];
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

function [entries, cxxflags, msvcflags] = read_plugin_list(file)
% The <folder>/<name> lines and the flag settings of plugins.txt.
lines = regexp(fileread(file), '\r?\n', 'split');
lines = strtrim(regexprep(lines, '#.*$', ''));
lines = lines(~cellfun(@isempty, lines));
settings = regexp(lines, '^(\w+)\s*=\s*(.*)$', 'tokens', 'once');
isSetting = ~cellfun(@isempty, settings);
entries = lines(~isSetting);
settings = reshape([settings{isSetting}], 2, [])';
cxxflags = setting(settings, 'cxxflags');
msvcflags = setting(settings, 'msvcflags');
end

function value = setting(settings, name)
row = find(strcmp(settings(:, 1), name), 1);
if isempty(row)
  error('mttk:build_plugins:badList', 'build_plugins: plugins.txt sets no %s', name);
end
value = strtrim(settings{row, 2});
end

function folders = kernelfolders(src)
% kernels/src itself ('') and each family's subfolder of it, by name.
found = dir(src);
found = found([found.isdir] & ~strncmp({found.name}, '.', 1));
folders = [{''}, sort({found.name})];
end

function files = listing(folder, pattern)
% The full names of the files in FOLDER that match PATTERN.
found = dir(fullfile(folder, pattern));
files = cellfun(@(f) fullfile(folder, f), {found.name}, 'UniformOutput', false);
end

function t = newest(files)
% The latest modification time of FILES; -Inf when none exists.
t = -Inf;
for k = 1:numel(files)
  info = dir(files{k});
  if numel(info) == 1
    t = max(t, info.datenum);
  end
end
end
