function o = takeoptions(caller, argname, reason, o, given, rules)
% Overlays the options GIVEN on the defaults O. GIVEN is a struct, or a
% cell holding either one struct or name-value pairs (a function's
% VARARGIN: names matched to O's fields regardless of case). RULES has one
% row {test, need} per field of O, in O's order: TEST(value) is true for
% an acceptable value, NEED says what is acceptable. An unknown name, a
% value that fails its test, or a GIVEN of another form raises
% mttk:CALLER:REASON naming ARGNAME and the field.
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
    error(['mttk:' caller ':' reason], '%s: %s must be a struct or name-value pairs', caller, argname);
  end
end
if ~isstruct(given) || ~isscalar(given)
  error(['mttk:' caller ':' reason], '%s: %s is a %s; need a struct', caller, argname, class(given));
end
for name = fieldnames(given)'
  k = find(strcmp(name{1}, known));
  if isempty(k)
    error(['mttk:' caller ':' reason], '%s: %s has an unknown field ''%s''; known: %s', caller, ...
          argname, name{1}, strjoin(known', ', '));
  end
  v = given.(name{1});
  if ~rules{k, 1}(v)
    error(['mttk:' caller ':' reason], '%s: %s.%s must be %s', caller, argname, name{1}, rules{k, 2});
  end
  o.(name{1}) = v;
end
end
