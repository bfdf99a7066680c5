function status = check_package(scratch)
%CHECK_PACKAGE Build the Octave package, install it into SCRATCH and use it.
%   Runs scripts/make-dist.sh, then pkg install into a prefix and package
%   list of its own under SCRATCH, pkg load, and checks that every gateway
%   of this checkout is a plug-in of the package with its help beside it,
%   that every helper, toolkit function and example is in the package with
%   its help, and that the package's version (also as mttk_version
%   returns it and citation shows it) is the one in VERSION. Returns 0 when
%   all holds.
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
status = 1;
try
  if exist(scratch, 'dir')
    confirm_recursive_rmdir(false, 'local');
    rmdir(scratch, 's');
  end
  mkdir(scratch);
  [rc, out] = system(sprintf('sh "%s" "%s"', fullfile(root, 'scripts', 'make-dist.sh'), scratch));
  assert(rc == 0, 'make-dist.sh failed: %s', out);
  tarball = strtrim(out);
  version = strtrim(fileread(fullfile(root, 'VERSION')));
  [~, file, ext] = fileparts(tarball);
  assert(strcmp([file ext], ['mttk-' version '.tar.gz']), 'tarball %s', tarball);

  % Nothing outside SCRATCH is touched: its own package list and prefixes.
  prefix = fullfile(scratch, 'prefix');
  pkg('local_list', fullfile(scratch, 'octave_packages'));
  pkg('prefix', fullfile(prefix, 'share'), fullfile(prefix, 'lib'));
  pkg('install', '-local', tarball);
  pkg('load', 'mttk');
  info = pkg('list', 'mttk');
  assert(numel(info) == 1 && strcmp(info{1}.version, version), ...
         'the installed package is not mttk %s', version);
  assert(strcmp(mttk_version(), version), 'mttk_version is %s, VERSION %s', ...
         mttk_version(), version);
  cite = evalc('citation(''mttk'')');
  assert(~isempty(strfind(cite, ['version ' version])), 'citation mttk shows: %s', cite);

  % Every gateway is a plug-in that answers with its own error id, with its
  % help in a file beside it (the only place Octave reads it from).
  plugins = [names(fullfile(root, 'mex', '*.cpp')), names(fullfile(root, 'utils', 'mex', '*.cpp'))];
  for k = 1:numel(plugins)
    name = plugins{k};
    where = which(name);
    assert(exist(name) == 3 && strncmp(where, prefix, numel(prefix)), ...
           '%s is not the package''s plug-in: %s', name, where);
    assert(exist(fullfile(fileparts(where), [name '.m']), 'file') == 2, ...
           'no help file beside %s', where);
    assert(~isempty(strtrim(help(name))), 'no help for %s', name);
    try
      feval(name);
      error('check:noError', '%s() raised no error', name);
    catch err
      assert(strcmp(err.identifier, ['mttk:' name ':nargin']), ...
             '%s() raised %s: %s', name, err.identifier, err.message);
    end
  end
  [X, Y] = unpackstate([10 20 30 40 50 60], [1 0; 3 5], 2, 2);
  assert(isequal(X, [10 0; 30 50]) && isequal(Y, [20 0; 40 60]));

  % Functions written in the language: helpers, toolkit and every example
  % (the occlusion model, its plain reference and the demo tracker).
  functions = [names(fullfile(root, 'utils', '*.m')), names(fullfile(root, 'toolkit', '*.m')), ...
               names(fullfile(root, 'examples', '*.m'))];
  for k = 1:numel(functions)
    where = which(functions{k});
    assert(strncmp(where, prefix, numel(prefix)), '%s is not in the package: %s', ...
           functions{k}, where);
    assert(~isempty(strtrim(help(functions{k}))), 'no help for %s', functions{k});
  end
  fprintf('package mttk %s: %d plug-ins and %d functions installed, loaded, callable\n', ...
          version, numel(plugins), numel(functions));
  fprintf('1 passed, 0 failed\n');
  status = 0;
catch err
  fprintf('package check failed: %s\n', err.message);
  fprintf('0 passed, 1 failed\n');
end
end

function n = names(pattern)
% The names, without extension, of the files that match PATTERN.
files = dir(pattern);
n = cell(1, numel(files));
for k = 1:numel(files)
  [~, n{k}] = fileparts(files(k).name);
end
end
