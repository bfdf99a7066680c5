function folders = mttk_setup(varargin)
%MTTK_SETUP Put mttk on the MATLAB or Octave path.
%   MTTK_SETUP adds to the path the folders of the mttk checkout that holds
%   this file: the checkout itself (build_plugins, this function, the
%   contents that HELP MTTK lists), the built plug-ins (mex/bin and
%   utils/mex/bin), the helpers (utils) and the toolkit (toolkit).
%
%   MTTK_SETUP('examples') adds examples/ too: the demo tracker and the
%   occlusion model computeOcclusions2 that evidencefit calls.
%
%   MTTK_SETUP(..., 'plugins', ROOT) takes the plug-ins from ROOT/mex/bin
%   and ROOT/utils/mex/bin instead, as BUILD_PLUGINS('outroot', ROOT) or a
%   build with another compiler writes them.
%
%   FOLDERS = MTTK_SETUP(...) returns the folders added, in path order.
%
%   After them come the plug-ins' help-only files (mex and utils/mex of
%   the checkout): a plug-in that is not built, in a fresh checkout say,
%   is answered by its help-only file, which says how to build it, rather
%   than being an undefined function.
%
%   Example:
%     run mttk/mttk_setup     % or, inside the checkout: mttk_setup
%     help mttk
%
%   See also BUILD_PLUGINS.
root = fileparts(mfilename('fullpath'));
plugins = root;
examples = false;
k = 1;
while k <= numel(varargin)
  arg = varargin{k};
  if ischar(arg) && strcmpi(arg, 'examples')
    examples = true;
    k = k + 1;
  elseif ischar(arg) && strcmpi(arg, 'plugins') && k < numel(varargin) && ischar(varargin{k + 1})
    plugins = varargin{k + 1};
    k = k + 2;
  else
    error('mttk:mttk_setup:badArgument', ...
          'mttk_setup: argument %d is not ''examples'' or ''plugins'', ROOT', k);
  end
end

folders = {root, fullfile(plugins, 'mex', 'bin'), fullfile(plugins, 'utils', 'mex', 'bin'), ...
           fullfile(root, 'utils'), fullfile(root, 'toolkit'), fullfile(root, 'mex'), ...
           fullfile(root, 'utils', 'mex')};
if examples
  folders{end + 1} = fullfile(root, 'examples');
end
% addpath puts its first argument first on the path.
addpath(folders{:});
if nargout == 0
  clear folders;
end
end
