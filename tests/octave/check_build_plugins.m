function status = check_build_plugins(outroot)
%CHECK_BUILD_PLUGINS Run build_plugins into OUTROOT and call what it built.
%   Returns 0 when every gateway source became a working plug-in with its
%   help beside it, and the output folders hold nothing else (the shared
%   kernel objects stay out of them); that a second run builds nothing; and
%   that naming a plug-in rebuilds that one alone, against the kernel
%   objects of the first run.
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
status = 1;
try
  % From nothing, as a fresh checkout builds: no plug-ins, no kernel objects.
  if exist(outroot, 'dir')
    confirm_recursive_rmdir(false, 'local');
    rmdir(outroot, 's');
  end
  addpath(root);
  build_plugins('outroot', outroot);
  groups = {fullfile('mex'), fullfile('utils', 'mex')};
  built = 0;
  for g = 1:numel(groups)
    bin = fullfile(outroot, groups{g}, 'bin');
    addpath(bin);
    gateways = dir(fullfile(root, groups{g}, '*.cpp'));
    expected = {};
    for k = 1:numel(gateways)
      [~, name] = fileparts(gateways(k).name);
      file = fullfile(bin, [name '.' mexext]);
      assert(exist(file, 'file') == 2 || exist(file, 'file') == 3, 'missing %s', file);
      expected = [expected, {[name '.' mexext]}]; %#ok<AGROW>
      if exist(fullfile(root, groups{g}, [name '.m']), 'file')
        assert(~isempty(strtrim(help(name))), 'no help for %s', name);
        expected = [expected, {[name '.m']}]; %#ok<AGROW>
      end
      built = built + 1;
    end
    found = dir(bin);
    found = setdiff({found(~[found.isdir]).name}, expected);
    assert(isempty(found), 'unexpected files in %s: %s', bin, strjoin(found, ', '));
  end
  [X, Y] = unpackstate([10 20 30 40 50 60], [1 0; 3 5], 2, 2);
  assert(isequal(X, [10 0; 30 50]) && isequal(Y, [20 0; 40 60]));

  % Up to date: nothing is rebuilt. A named plug-in that is missing is
  % rebuilt alone; another missing one waits for a run without names.
  again = build_plugins('outroot', outroot);
  assert(isempty(again), 'a second run rebuilt %s', strjoin(again, ', '));
  bin = fullfile(outroot, 'mex', 'bin');
  delete(fullfile(bin, ['smoothpath.' mexext]));
  delete(fullfile(bin, ['crowdpush.' mexext]));
  one = {};
  log = evalc('one = build_plugins(''smoothpath'', ''outroot'', outroot);');
  assert(isequal(one, {'smoothpath'}), 'build_plugins(''smoothpath'') built %s', strjoin(one, ', '));
  assert(isempty(strfind(log, 'kernels/src')), 'the kernels were compiled again:\n%s', log);
  assert(exist(fullfile(bin, ['crowdpush.' mexext]), 'file') == 0, 'crowdpush was rebuilt unasked');
  rest = build_plugins('outroot', outroot);
  assert(isequal(rest, {'crowdpush'}), 'the run without names built %s', strjoin(rest, ', '));
  try
    build_plugins('nosuchplugin', 'outroot', outroot);
    error('check:noError', 'an unknown plug-in name raised no error');
  catch err
    assert(strcmp(err.identifier, 'mttk:build_plugins:unknownPlugin'), '%s', err.message);
  end
  fprintf('build_plugins built %d plug-ins\n', built);
  fprintf('1 passed, 0 failed\n');
  status = 0;
catch err
  fprintf('build_plugins check failed: %s\n', err.message);
  fprintf('0 passed, 1 failed\n');
end
end
