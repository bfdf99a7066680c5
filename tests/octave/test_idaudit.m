function cases = test_idaudit
% Tests of the idaudit plug-in.
cases = {@whole_track_assignment, @agrees_with_exhaustive_search, ...
         @sparse_tracks_give_the_full_results, @bad_input};
end

function whole_track_assignment
% Result 1 follows person 1 for three frames, then person 2; result 2
% follows person 2 for two frames.
Xgt = [1 1 1 1; 5 5 5 5]; Ygt = ones(2, 4);
Xres = [1 1 1 5; 0 5 5 0]; Yres = ones(2, 4);
[idf1, idp, idr, idtp, idfn, idfp, match] = idaudit(Xgt, Ygt, Xres, Yres, 0.5);
assert(idtp == 5 && idfn == 3 && idfp == 1 && isequal(match, [1; 2]));
assert(idp == 5 / 6 && idr == 5 / 8 && idf1 == 10 / 14);
% Taking the largest overlap first would give 3; crossing over gives 4.
Xres = [1 1 1 5 5; 0 0 0 1 1];
[~, ~, ~, idtp, ~, ~, match] = idaudit([1 1 1 1 1; 5 5 5 5 5], ones(2, 5), Xres, ones(2, 5), 0);
assert(idtp == 4 && isequal(match, [2; 1]));
% No presences at all: NaN ratios, nothing matched.
[idf1, idp, idr, idtp, ~, ~, match] = idaudit(zeros(2, 3), zeros(2, 3), zeros(1, 3), zeros(1, 3), 1);
assert(all(isnan([idf1 idp idr])) && idtp == 0 && isequal(match, [0; 0]));
% td = Inf pairs whatever is present in the same frame.
[~, ~, ~, idtp] = idaudit([1 2], [0 0], [100 0], [-100 0], Inf);
assert(idtp == 1);
end

function agrees_with_exhaustive_search
% Small random scenes on a coarse grid (ties, several optimal assignments):
% IDTP is the best sum over every one-to-one assignment, and match adds up
% to it.
rand('seed', 7);
for trial = 1:40
  ng = randi(4); nr = randi(4); f = randi(5);
  Xg = randi(3, ng, f) .* (rand(ng, f) < 0.8); Yg = randi(3, ng, f);
  Xr = randi(3, nr, f) .* (rand(nr, f) < 0.8); Yr = randi(3, nr, f);
  td = 1;
  m = zeros(ng, nr);
  for t = 1:f
    for i = 1:ng
      for j = 1:nr
        if Xg(i, t) ~= 0 && Xr(j, t) ~= 0 && hypot(Xg(i, t) - Xr(j, t), Yg(i, t) - Yr(j, t)) <= td
          m(i, j) = m(i, j) + 1;
        end
      end
    end
  end
  [~, ~, ~, idtp, idfn, idfp, match] = idaudit(Xg, Yg, Xr, Yr, td);
  assert(idtp == best_sum(m, 1, false(1, nr)), sprintf('trial %d', trial));
  taken = match(match > 0);
  assert(numel(unique(taken)) == numel(taken));
  assert(sum(m(sub2ind(size(m), find(match > 0), taken))) == idtp);
  assert(idfn == nnz(Xg) - idtp && idfp == nnz(Xr) - idtp);
end
end

function s = best_sum(m, i, used)
% The largest sum of m over one-to-one assignments of rows i.. to unused
% columns.
if i > size(m, 1)
  s = 0;
  return;
end
s = best_sum(m, i + 1, used);
for j = find(~used)
  u = used;
  u(j) = true;
  s = max(s, m(i, j) + best_sum(m, i + 1, u));
end
end

function sparse_tracks_give_the_full_results
rand('seed', 3);
Xg = round(rand(8, 40) * 5) .* (rand(8, 40) < 0.7); Yg = round(rand(8, 40) * 5);
Xr = round(rand(12, 40) * 5) .* (rand(12, 40) < 0.6); Yr = round(rand(12, 40) * 5);
want = cell(1, 7);
[want{:}] = idaudit(Xg, Yg, Xr, Yr, 1.5);
for mix = 1:15
  args = {Xg, Yg, Xr, Yr};
  for k = find(bitget(mix, 1:4))
    args{k} = sparse(args{k});
  end
  got = cell(1, 7);
  [got{:}] = idaudit(args{:}, 1.5);
  assert(isequaln(got(1:6), want(1:6)), sprintf('mix %d', mix));
  assert(~issparse(got{7}) && isequal(size(got{7}), [8 1]));
end
% Fewer results asked for change nothing.
idf1 = idaudit(sparse(Xg), Yg, Xr, Yr, 1.5);
assert(isequal(idf1, want{1}));
end

function bad_input
expect_errors(@idaudit, evaluation_argument_errors('idaudit', 7));
end
