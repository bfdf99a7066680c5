function expect_error(id, nout, fn, varargin)
%EXPECT_ERROR Assert that a call raises the error ID and leaves its arguments alone.
%   EXPECT_ERROR(ID, NOUT, FN, ARG1, ARG2, ...) calls FN(ARG1, ARG2, ...)
%   asking for NOUT results and asserts that it raises an error whose
%   identifier is ID. With ID given as {ID, FRAGMENT}, the error's message
%   must also contain the text FRAGMENT. Afterwards every argument must still
%   equal a private copy taken before the call, so a plug-in that wrote into
%   its input is caught.
fragment = '';
if iscell(id)
  fragment = id{2};
  id = id{1};
end
saved = cell(size(varargin));
for k = 1:numel(varargin)
  saved{k} = unshared_copy(varargin{k});
end
out = cell(1, max(nout, 1));
raised = '';
try
  if nout == 0
    fn(varargin{:});
  else
    [out{1:nout}] = fn(varargin{:});
  end
catch err
  raised = err.identifier;
  if isempty(raised)
    raised = ['(no identifier) ' err.message];
  end
end
if isempty(raised)
  error('expect_error:noError', '%s raised no error; expected %s', func2str(fn), id);
end
if ~strcmp(raised, id)
  error('expect_error:wrongId', '%s raised %s (%s); expected %s', func2str(fn), raised, ...
        err.message, id);
end
if ~isempty(fragment) && isempty(strfind(err.message, fragment))
  error('expect_error:wrongMessage', '%s raised %s with the message "%s", which lacks "%s"', ...
        func2str(fn), id, err.message, fragment);
end
for k = 1:numel(varargin)
  if ~isequaln(saved{k}, varargin{k}) || ~strcmp(class(saved{k}), class(varargin{k}))
    error('expect_error:argumentChanged', '%s changed its argument %d', func2str(fn), k);
  end
end
end
