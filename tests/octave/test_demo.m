function cases = test_demo
% The demo tracker, without its picture: from the detections alone, the
% linker must find the people and the optimised energy must bring the
% tracks nearer to them without losing any.
cases = {@tracks_from_detections};
end

function tracks_from_detections
r = [];
evalc('r = demo_tracker('''');');   % its progress would only fill the log
assert(r.E1 < r.E0, 'energy %g -> %g', r.E0, r.E1);
assert(r.before.MOTA > 0.9, 'linked start MOTA %g', r.before.MOTA);
assert(r.after.MOTA >= r.before.MOTA - 0.01, 'MOTA %g -> %g', r.before.MOTA, r.after.MOTA);
assert(r.before.IDF1 > 0.8 && r.after.IDF1 >= r.before.IDF1 - 0.01, 'IDF1 %g -> %g', ...
       r.before.IDF1, r.after.IDF1);
assert(r.after.MOTP > r.before.MOTP + 0.03, 'MOTP %g -> %g', r.before.MOTP, r.after.MOTP);
end
