function o = takeoptions(caller, argname, reason, o, given, rules)
% Overlays the fields of the struct GIVEN on the defaults O. RULES has one
% row {test, need} per field of O, in O's order: TEST(value) is true for
% an acceptable value, NEED says what is acceptable. An unknown field, a
% value that fails its test, or a GIVEN that is not a struct raises
% mttk:CALLER:REASON naming ARGNAME and the field.
if ~isstruct(given) || ~isscalar(given)
  error(['mttk:' caller ':' reason], '%s: %s is a %s; need a struct', caller, argname, class(given));
end
known = fieldnames(o);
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
