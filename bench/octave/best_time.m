function t = best_time(fn, repeats)
%BEST_TIME The shortest of REPEATS timed runs of FN, in seconds.
t = Inf;
for k = 1:repeats
  tic;
  fn();
  t = min(t, toc);
end
end
