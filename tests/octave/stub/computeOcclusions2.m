function varargout = computeOcclusions2(varargin)
% A stand-in occlusion callback for the tests: it returns whatever the
% handle in the global OCCLUSION_STUB returns for the arguments it is given,
% so each test chooses the results, or an error. A cell array in
% OCCLUSION_STUB holds the results themselves, as many as it has, whatever
% number was asked for.
global OCCLUSION_STUB
if iscell(OCCLUSION_STUB)
  varargout = OCCLUSION_STUB;
  return
end
varargout = cell(1, max(nargout, 1));
[varargout{:}] = OCCLUSION_STUB(varargin{:});
end
