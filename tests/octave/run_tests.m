function status = run_tests(varargin)
%RUN_TESTS Run mttk test files and print "N passed, M failed".
%   STATUS = RUN_TESTS('test_unpackstate', ...) runs every test case of the
%   named files and returns 0 when all passed, 1 otherwise. A test file is a
%   function that returns a cell array of handles to its test cases; a case
%   passes when it returns without error. With no names, every
%   tests/octave/test_*.m file runs. Works in MATLAB and Octave.
%
%   The plug-ins are taken from mex/bin and utils/mex/bin of this checkout,
%   or of the folder that the environment variable MTTK_PLUGIN_ROOT names.
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
plugins = getenv('MTTK_PLUGIN_ROOT');
if isempty(plugins)
  plugins = root;
end
addpath(root);
mttk_setup('examples', 'plugins', plugins);
addpath(here);

names = varargin;
if isempty(names)
  files = dir(fullfile(here, 'test_*.m'));
  names = cellfun(@(f) f(1:end-2), {files.name}, 'UniformOutput', false);
end

passed = 0;
failed = 0;
for k = 1:numel(names)
  cases = feval(names{k});
  for c = 1:numel(cases)
    label = sprintf('%s/%s', names{k}, func2str(cases{c}));
    try
      cases{c}();
      passed = passed + 1;
      fprintf('  ok    %s\n', label);
    catch err
      failed = failed + 1;
      fprintf('  FAIL  %s\n        %s\n', label, err.message);
      for s = 1:min(numel(err.stack), 3)
        fprintf('        at %s line %d\n', err.stack(s).name, err.stack(s).line);
      end
    end
  end
end
fprintf('%d passed, %d failed\n', passed, failed);
status = double(failed > 0 || passed == 0);
end
