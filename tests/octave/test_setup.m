function cases = test_setup
% Tests of what a newcomer meets first: mttk_setup, the contents that HELP
% MTTK lists, and the help-only file that stands in for a plug-in not built.
cases = {@setup_puts_everything_on_the_path, @contents_lists_every_function, ...
         @help_files_say_how_to_build};
end

function root = checkout
root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
end

function setup_puts_everything_on_the_path
root = checkout;
saved = path();
restore = onCleanup(@() path(saved));
scratch = tempname();
folders = mttk_setup('plugins', scratch);
want = {root, fullfile(scratch, 'mex', 'bin'), fullfile(scratch, 'utils', 'mex', 'bin'), ...
        fullfile(root, 'utils'), fullfile(root, 'toolkit'), fullfile(root, 'mex'), ...
        fullfile(root, 'utils', 'mex')};
assert(isequal(folders, want), 'mttk_setup added %s', strjoin(folders, ', '));
% No plug-in is built under scratch: each is answered by its help-only file.
expect_error({'mttk:smoothpath:notBuilt', 'build_plugins'}, 2, @smoothpath, 1, 2, 3);
expect_error({'mttk:assignpairs:notBuilt', 'build_plugins'}, 3, @assignpairs, 1, 2);
% A toolkit function over a missing plug-in names the plug-in to build.
expect_error({'mttk:readmot:notBuilt', 'readmot: motio: the plug-in is not built'}, 1, @readmot, ...
             'r', 'Text', '1,1,1,1,1,1');
% The plug-ins under test, where run_tests takes them from.
plugins = getenv('MTTK_PLUGIN_ROOT');
if isempty(plugins)
  plugins = root;
end
folders = mttk_setup('examples', 'plugins', plugins);
assert(strcmp(folders{end}, fullfile(root, 'examples')), 'no examples folder');
onpath = strsplit(path(), pathsep());
for k = 1:numel(folders)
  assert(any(strcmp(onpath, folders{k})), '%s is not on the path', folders{k});
end
assert(strcmp(which('smoothpath'), fullfile(plugins, 'mex', 'bin', ['smoothpath.' mexext])), ...
       'smoothpath resolves to %s', which('smoothpath'));
assert(strcmp(which('assignpairs'), fullfile(plugins, 'utils', 'mex', 'bin', ['assignpairs.' mexext])));
expect_errors(@mttk_setup, {
  'mttk:mttk_setup:badArgument', 0, {'example'}
  'mttk:mttk_setup:badArgument', 0, {'plugins'}
  'mttk:mttk_setup:badArgument', 0, {'plugins', 3}
});
end

function contents_lists_every_function
% Every plug-in of plugins.txt and every function of utils/, toolkit/ and
% examples/ has its line in Contents.m, and the lines name nothing else.
root = checkout;
text = fileread(fullfile(root, 'Contents.m'));
listed = regexp(text, '(?m)^%\s+(\w+)\s+- ', 'tokens');
listed = cellfun(@(t) t{1}, listed, 'UniformOutput', false);
[~, plugins] = cellfun(@fileparts, regexp(fileread(fullfile(root, 'plugins.txt')), ...
                       '(?m)^\s*([\w/]+)\s*$', 'match'), 'UniformOutput', false);
want = [strtrim(plugins), {'mttk_setup', 'build_plugins'}, names(fullfile(root, 'utils', '*.m')), ...
        names(fullfile(root, 'toolkit', '*.m')), names(fullfile(root, 'examples', '*.m'))];
missing = setdiff(want, listed);
assert(isempty(missing), 'Contents.m lacks %s', strjoin(missing, ', '));
extra = setdiff(listed, want);
assert(isempty(extra), 'Contents.m lists %s, which mttk does not have', strjoin(extra, ', '));
assert(~isempty(strfind(help('Contents'), 'mttk_setup')), 'help Contents does not list mttk_setup');
end

function help_files_say_how_to_build
% Where a plug-in is missing, its help-only file runs instead: it must say
% that the plug-in is not built and how to build it, whatever the call.
root = checkout;
here = pwd();
scratch = tempname();
mkdir(scratch);
cleanup = onCleanup(@() leave(here, scratch));
entries = regexp(fileread(fullfile(root, 'plugins.txt')), '(?m)^\s*([\w/]+)\s*$', 'tokens');
for k = 1:numel(entries)
  copyfile(fullfile(root, [entries{k}{1} '.m']), scratch);
end
cd(scratch);
for k = 1:numel(entries)
  [~, name] = fileparts(entries{k}{1});
  % The copy in the current folder comes before the built plug-in.
  fn = str2func(name);
  expect_error({['mttk:' name ':notBuilt'], 'build_plugins'}, 2, fn, 1, 2, 3);
  expect_error({['mttk:' name ':notBuilt'], 'not built'}, 0, fn);
  assert(~isempty(strfind(help(name), upper(name))), 'help %s lost its text', name);
end
end

function leave(here, scratch)
cd(here);
if exist('OCTAVE_VERSION', 'builtin')
  confirm_recursive_rmdir(false, 'local');
end
rmdir(scratch, 's');
end

function n = names(pattern)
files = dir(pattern);
n = cellfun(@(f) f(1:end - 2), {files.name}, 'UniformOutput', false);
end
