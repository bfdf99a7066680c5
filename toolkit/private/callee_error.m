function [reason, message] = callee_error(err, callee)
% The reason of an error mttk:CALLEE:<reason> raised by CALLEE, and its
% message without the leading 'CALLEE: ', for raising it again under the
% caller's name. Plain comparisons, not regular expressions: the message
% may quote bytes of a file that are not UTF-8, which Octave's regular
% expression functions refuse with an error of their own. A plug-in that
% is not built keeps its name in the message: that is the one to build.
reason = err.identifier;
prefix = ['mttk:' callee ':'];
if strncmp(reason, prefix, numel(prefix))
  reason = reason(numel(prefix) + 1:end);
end
message = err.message;
prefix = [callee ': '];
if strncmp(message, prefix, numel(prefix)) && ~strcmp(reason, 'notBuilt')
  message = message(numel(prefix) + 1:end);
end
end
