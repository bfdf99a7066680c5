function cases = test_assignpairs
% Tests of the assignpairs plug-in.
cases = {@worked_examples, @matches_exhaustive_search, @sparse_and_full_agree, ...
         @bad_input, @out_of_memory};
end

function worked_examples
% Greedy would take the cheapest pair (1, 1) and pay 1 + 5 + 5.
[M, uR, uC] = assignpairs([1 2; 2 10], 5);
assert(isequal(M, [2 1; 1 2]) && isequal(size(uR), [0 1]) && isequal(size(uC), [0 1]));
% Pairs come sorted by column; a column without a stored pair stays out.
[M, uR, uC] = assignpairs(sparse([1 2], [1 1], [3 1], 2, 2), 5);
assert(isequal(M, [2 1]) && isequal(uR, 1) && isequal(uC, 2));
% Maximising, and the goal in any case.
assert(isequal(assignpairs([4 1; 1 4], 0, 'max'), [1 1; 2 2]));
assert(isequal(assignpairs([4 1; 1 4], 0, 'MAX'), [1 1; 2 2]));
assert(isequal(assignpairs([4 1; 1 4], 5, 'min'), [2 1; 1 2]));
% A pair costing exactly 2*costUnmatched is no better than leaving both out.
[M, uR, uC] = assignpairs([6 7], 3);
assert(isequal(size(M), [0 2]) && isequal(uR, 1) && isequal(uC, [1; 2]));
% Inf (min) and -Inf (max) mark pairs that cannot be chosen.
assert(isequal(assignpairs([Inf 1; 1 Inf], 100), [2 1; 1 2]));
assert(isequal(assignpairs([-Inf 9; 9 8], 0, 'max'), [2 1; 1 2]));
[M, uR] = assignpairs([Inf; Inf], -1);
assert(isempty(M) && isequal(uR, [1; 2]));
% Tiny costs beside a huge costUnmatched keep every bit.
assert(isequal(assignpairs([3e-300 1e-300; 1e-300 3e-300], 1e300), [2 1; 1 2]));
assert(isequal(assignpairs([3e-300 1e-300; 1e-300 3e-300], realmax / 2), [2 1; 1 2]));
% Empty matrices: everything on the other side is left out.
[M, uR, uC] = assignpairs(zeros(0, 3), 1);
assert(isequal(size(M), [0 2]) && isequal(size(uR), [0 1]) && isequal(uC, (1:3)'));
[M, uR, uC] = assignpairs(sparse(2, 0), 1);
assert(isequal(size(M), [0 2]) && isequal(uR, [1; 2]) && isequal(size(uC), [0 1]));
end

function matches_exhaustive_search
% {rows, cols, chance a pair can be chosen, cost range, unmatched range, goal}
table = {
  4, 4, 0.7, [0 3],    [0 3],   'min'   % few values: ties, several optima
  5, 5, 0.9, [1 1],    [1 2],   'min'   % every cost the same
  5, 4, 0.9, [0 1],    [0 1],   'max'   % two values
  5, 3, 0.6, [0 20],   [0 12],  'min'   % tall
  2, 6, 0.6, [0 20],   [0 12],  'min'   % wide
  4, 5, 0.8, [-20 5],  [-6 6],  'min'   % negative costs and unmatched
  5, 4, 0.6, [-10 30], [-5 15], 'max'
  4, 4, 0.7, [0 9] + 2^40, 2^39 + [-20 20], 'min'  % exact at large magnitude
};
rand('seed', 3); %#ok<RAND>
for t = 1:size(table, 1)
  [R, Cn, density, range, urange, goal] = table{t, :};
  for trial = 1:40
    r = randi([1 R]); c = randi([1 Cn]);
    C = randi(range, r, c);
    chosen = rand(r, c) < density;
    u = randi(urange);
    for form = 1:2
      if form == 1
        K = C; K(~chosen) = blocked(goal);
      else
        chosen = chosen & C ~= 0;  % Octave stores no zeros
        K = sparse(C .* chosen);
      end
      [M, uR, uC] = assignpairs(K, u, goal);
      got = check_pairing(C, chosen, u, goal, M, uR, uC);
      want = exhaustive(C, chosen, u, goal);
      assert(got == want, 'row %d trial %d form %d: %.17g, best is %.17g', t, trial, ...
             form, got, want);
    end
  end
end
end

function sparse_and_full_agree
% A larger case: the pairing's value is the same from the sparse matrix
% and from the full one with its missing pairs blocked.
rand('seed', 8); %#ok<RAND>
S = sprand(60, 80, 0.05);
S = round(100 * S);
F = full(S); F(S == 0) = Inf;
[Ms, uRs, uCs] = assignpairs(S, 40);
[Mf, uRf, uCf] = assignpairs(F, 40);
vs = check_pairing(full(S), S ~= 0, 40, 'min', Ms, uRs, uCs);
vf = check_pairing(full(S), S ~= 0, 40, 'min', Mf, uRf, uCf);
assert(vs == vf);
end

function bad_input
C = [1 2; 3 4];
t = {
  'mttk:assignpairs:nargin',        1, {C}
  'mttk:assignpairs:nargout',       4, {C, 1}
  'mttk:assignpairs:notRealDouble', 1, {int32(C), 1}
  'mttk:assignpairs:notRealDouble', 1, {complex(C, 1), 1}
  'mttk:assignpairs:notRealDouble', 1, {sparse(C ~= 0), 1}
  'mttk:assignpairs:notRealDouble', 1, {sparse(complex(C, 1)), 1}
  'mttk:assignpairs:notRealDouble', 1, {C, sparse(1)}
  'mttk:assignpairs:badShape',      1, {C, []}
  'mttk:assignpairs:notFinite',     1, {C, NaN}
  'mttk:assignpairs:notFinite',     1, {C, -Inf}
  'mttk:assignpairs:notFinite',     1, {[1 NaN; 3 4], 1}
  'mttk:assignpairs:notFinite',     1, {sparse([1 NaN; 3 4]), 1}
  'mttk:assignpairs:notFinite',     1, {[1 -Inf; 3 4], 1}
  'mttk:assignpairs:notFinite',     1, {[1 Inf; 3 4], 1, 'max'}
  'mttk:assignpairs:outOfRange',    1, {C, 1, 'mean'}
  'mttk:assignpairs:outOfRange',    1, {C, 1, ''}
  'mttk:assignpairs:outOfRange',    1, {C, 1, 1}
  {'mttk:assignpairs:notFinite', 'Cost(2,2) is NaN'}, 1, {[1 2; 3 NaN], 1}
};
expect_errors(@assignpairs, t);
end

function out_of_memory
% Under an address-space limit, working memory and results of any size that
% cannot be had end in noMemory, not in the host's error without an id.
if ~isunix()
  return;
end
octave = fullfile(OCTAVE_HOME, 'bin', 'octave-cli');
here = fileparts(which('assignpairs'));
code = sprintf(['addpath(''%s''); try, assignpairs(sparse(1, 1, 1, 5e7, 5e7), 1); ' ...
                'disp(''no error''); catch e, disp(e.identifier); end'], here);
[status, out] = system(sprintf('ulimit -v 1500000; "%s" --norc --no-history --eval "%s"', ...
                               octave, code));
assert(status == 0 && ~isempty(strfind(out, 'mttk:assignpairs:noMemory')), out);
end

% ---------------------------------------------------------------------------

function v = blocked(goal)
if strcmp(goal, 'max')
  v = -Inf;
else
  v = Inf;
end
end

function value = check_pairing(C, chosen, u, goal, M, uR, uC)
% Checks that M, uR and uC are a one-to-one pairing of pairs that can be
% chosen, sorted by column, with every other row and column listed once;
% returns its value.
[r, c] = size(C);
assert(size(M, 2) == 2 && size(uR, 2) == 1 && size(uC, 2) == 1);
assert(issorted(M(:, 2)) && isequal(sort([M(:, 1); uR]), (1:r)') && ...
       isequal(sort([M(:, 2); uC]), (1:c)'), 'not a pairing');
assert(issorted(uR) && issorted(uC));
at = sub2ind([r c], M(:, 1), M(:, 2));
assert(all(chosen(at)), 'a pair that cannot be chosen');
value = objective(sum(C(at)), numel(uR) + numel(uC), u, goal);
end

function v = objective(pairSum, left, u, goal)
if strcmp(goal, 'max')
  v = pairSum - u * left;
else
  v = pairSum + u * left;
end
end

function best = exhaustive(C, chosen, u, goal)
% Every one-to-one set of pairs that can be chosen, column by column.
[r, c] = size(C);
sign = 1 - 2 * strcmp(goal, 'max');   % minimise sign * value
best = Inf;
stack = {struct('j', 1, 'used', false(r, 1), 'sum', 0, 'pairs', 0)};
while ~isempty(stack)
  s = stack{end};
  stack(end) = [];
  if s.j > c
    best = min(best, sign * objective(s.sum, r + c - 2 * s.pairs, u, goal));
    continue;
  end
  stack{end + 1} = struct('j', s.j + 1, 'used', s.used, 'sum', s.sum, 'pairs', s.pairs);
  for i = find(chosen(:, s.j) & ~s.used)'
    used = s.used; used(i) = true;
    stack{end + 1} = struct('j', s.j + 1, 'used', used, 'sum', s.sum + C(i, s.j), ...
                            'pairs', s.pairs + 1); %#ok<AGROW>
  end
end
best = sign * best;
end
