function c = unshared_copy(x)
%UNSHARED_COPY A copy of X that owns its data.
%   Octave and MATLAB share data between copies until one is written. An
%   indexed assignment makes the copy its own, so a plug-in that wrote
%   through its argument's data pointer could not change the copy too.
c = x;
if ~isempty(c) && ~isa(c, 'function_handle')
  c(1) = c(1);
end
end
