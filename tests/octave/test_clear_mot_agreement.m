function cases = test_clear_mot_agreement
% The README's evaluation fixture: where trackaudit's CLEAR MOT numbers
% must equal those of the textbook procedure (an optimal assignment in every
% frame, switches counted from frame 2 and across gaps) and where they part.
cases = {@readme_fixture_agrees, @where_they_part};
end

function readme_fixture_agrees
% Two people, four frames; the tracker swaps their identities in frame 3.
Xgt = [10 10 10 10; 20 20 20 20];  Ygt = ones(2, 4);
Xres = [10.25 10.25 20.125 20.125; 20.375 20.375 10.5 10.5];  Yres = ones(2, 4);
r = trackauditresults(Xgt, Ygt, Xres, Yres, 1);
MOTA = r.MOTA; MOTP = r.MOTP; FN = r.misses; FP = r.falsePositives; IDSW = r.mismatches;
assert(MOTA == 0.75 && MOTP == 0.6875 && FN == 0 && FP == 0 && IDSW == 2);
t = textbook_clear(Xgt, Ygt, Xres, Yres, 1);
assert(t.FN == FN && t.FP == FP && t.IDSW == IDSW && t.MOTA == MOTA && 1 - t.distanceOverTd == MOTP);
end

function where_they_part
% {what, Xgt, Xres, td, trackaudit's [C FN FP IDSW], the textbook's}
table = {
  'greedy is not optimal', [10; 12], [11.125; 13.5], 1.75, [1 1 1 0], [2 0 0 0]
  'switch in frame 2',     [10 10], [10 0; 0 10], 1,         [2 0 0 0], [2 0 0 1]
  'switch across a gap',   [10 0 10], [10 0 0; 0 0 10], 1,   [2 0 0 0], [2 0 0 1]
};
for k = 1:size(table, 1)
  [what, Xgt, Xres, td, audit, textbook] = table{k, :};
  Ygt = ones(size(Xgt)); Yres = ones(size(Xres));
  r = trackauditresults(Xgt, Ygt, Xres, Yres, td);
  got = [nnz(r.correspondences) r.misses r.falsePositives r.mismatches];
  assert(isequal(got, audit), '%s: trackaudit gives %s', what, mat2str(got));
  t = textbook_clear(Xgt, Ygt, Xres, Yres, td);
  got = [t.C t.FN t.FP t.IDSW];
  assert(isequal(got, textbook), '%s: the textbook gives %s', what, mat2str(got));
end
% Tracked in 4 of 5 frames: partially tracked here, mostly tracked where
% "at least 80 %" is the rule.
r = trackauditresults(10 * ones(1, 5), ones(1, 5), [10 10 10 10 0], ones(1, 5), 1);
assert(r.mostlyTracked == 0 && r.partiallyTracked == 1);
end

function t = textbook_clear(Xgt, Ygt, Xres, Yres, td)
% CLEAR MOT as the published definition reads: a pair of the previous frame
% is kept while within td; the rest of a frame is an optimal assignment
% (most pairs, then least total distance); a switch is counted whenever a
% target's partner differs from its last partner, however long ago.
[Ng, F] = size(Xgt);
last = zeros(Ng, 1);
prev = zeros(Ng, 1);
t = struct('C', 0, 'FN', 0, 'FP', 0, 'IDSW', 0, 'G', 0, 'S', 0);
for f = 1:F
  g = find(Xgt(:, f) ~= 0);
  r = find(Xres(:, f) ~= 0);
  d = sqrt(bsxfun(@minus, Xgt(g, f), Xres(r, f)') .^ 2 + ...
           bsxfun(@minus, Ygt(g, f), Yres(r, f)') .^ 2);
  pair = zeros(Ng, 1);
  [kept, at] = ismember(prev(g), r);
  for a = find(kept & prev(g) ~= 0)'
    if d(a, at(a)) <= td
      pair(g(a)) = prev(g(a));
    end
  end
  freeG = pair(g) == 0;
  freeR = ~ismember(r, pair);
  cost = d(freeG, freeR);
  cost(cost > td) = Inf;
  M = assignpairs(cost, 1e6 * (td + 1));
  gi = g(freeG); ri = r(freeR);
  pair(gi(M(:, 1))) = ri(M(:, 2));
  for i = g(pair(g) ~= 0)'
    if last(i) ~= 0 && last(i) ~= pair(i)
      t.IDSW = t.IDSW + 1;
    end
    last(i) = pair(i);
    t.S = t.S + d(g == i, r == pair(i));
  end
  matched = nnz(pair(g));
  t.C = t.C + matched;
  t.G = t.G + numel(g);
  t.FN = t.FN + numel(g) - matched;
  t.FP = t.FP + numel(r) - matched;
  prev = pair;
end
t.MOTA = 1 - (t.FN + t.FP + t.IDSW) / t.G;
t.distanceOverTd = t.S / t.C / td;
end
