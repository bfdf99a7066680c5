function o = takeoptions(caller, argname, reason, o, given, rules)
% Overlays the options GIVEN on the defaults O. GIVEN is a struct, or a
% cell holding either one struct or name-value pairs (a function's
% VARARGIN: names matched to O's fields regardless of case). RULES has one
% row {test, need} per field of O, in O's order: TEST(value) is true for
% an acceptable value, NEED says what is acceptable. An unknown name, a
% value that fails its test, or a GIVEN of another form raises
% mttk:CALLER:REASON naming ARGNAME, the field and the value given.
known = fieldnames(o);
if iscell(given)
  if numel(given) == 1 && isstruct(given{1})
    given = given{1};
  elseif mod(numel(given), 2) == 0 && all(cellfun(@ischar, given(1:2:end)))
    pairs = given;
    given = struct();
    for k = 1:2:numel(pairs)
      match = find(strcmpi(pairs{k}, known));
      if isempty(match)
        error(['mttk:' caller ':' reason], '%s: unknown option ''%s''; known: %s', caller, ...
              pairs{k}, strjoin(known', ', '));
      end
      given.(known{match(1)}) = pairs{k + 1};
    end
  else
    if numel(given) == 1
      given = given{1};
    end
    error(['mttk:' caller ':' reason], '%s: %s must be a struct or name-value pairs; got %s', ...
        caller, argname, shown(given));
  end
end
if ~isstruct(given) || ~isscalar(given)
  error(['mttk:' caller ':' reason], '%s: %s is %s; need one struct', caller, argname, shown(given));
end
for name = fieldnames(given)'
  k = find(strcmp(name{1}, known));
  if isempty(k)
    error(['mttk:' caller ':' reason], '%s: %s has an unknown field ''%s''; known: %s', caller, ...
          argname, name{1}, strjoin(known', ', '));
  end
  v = given.(name{1});
  if ~rules{k, 1}(v)
    error(['mttk:' caller ':' reason], '%s: %s.%s is %s; need %s', caller, argname, name{1}, ...
          shown(v), rules{k, 2});
  end
  o.(name{1}) = v;
end
end

function text = shown(v)
% The value as a message names it: a real number or short text itself,
% anything else its size and class ('a 1x2 struct', 'a 3x2 int32').
if (isnumeric(v) || islogical(v)) && isscalar(v) && isreal(v)
  text = num2str(double(v), 17);
elseif ischar(v) && size(v, 1) == 1 && numel(v) <= 40
  text = ['''' v ''''];
else
  kind = class(v);
  if isnumeric(v) && ~isreal(v)
    kind = ['complex ' kind];
  end
  text = sprintf('a %s %s', strjoin(arrayfun(@num2str, size(v), 'UniformOutput', false), 'x'), kind);
end
end
