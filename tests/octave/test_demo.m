function cases = test_demo
% The demo tracker, without its picture: the seven plug-ins together must
% lower the energy and improve the tracks.
cases = {@optimisation_improves_the_tracks};
end

function optimisation_improves_the_tracks
r = [];
evalc('r = demo_tracker('''');');   % its progress would only fill the log
assert(r.E1 < r.E0, 'energy %g -> %g', r.E0, r.E1);
assert(r.after.MOTA > r.before.MOTA + 0.2, 'MOTA %g -> %g', r.before.MOTA, r.after.MOTA);
assert(r.after.MOTP > r.before.MOTP, 'MOTP %g -> %g', r.before.MOTP, r.after.MOTP);
end
