function requiredouble(caller, names, args)
% Raises mttk:CALLER:notRealDouble naming the first of ARGS (a cell array,
% with their names in NAMES) that is not a real, full double array.
for k = 1:numel(args)
  a = args{k};
  if ~isa(a, 'double') || ~isreal(a) || issparse(a)
    if isa(a, 'double') && issparse(a)
      kind = 'sparse double';
    elseif isa(a, 'double')
      kind = 'complex double';
    else
      kind = class(a);
    end
    error(['mttk:' caller ':notRealDouble'], '%s: %s is a %s; need a real, full double matrix', ...
          caller, names{k}, kind);
  end
end
end
