function varargout = computeOcclusions2(X, Y)
% A stand-in occlusion callback for the tests: it returns whatever the
% handle in the global OCCLUSION_STUB returns, so each test chooses the
% results, or an error.
global OCCLUSION_STUB
varargout = cell(1, max(nargout, 1));
[varargout{:}] = OCCLUSION_STUB(X, Y);
end
