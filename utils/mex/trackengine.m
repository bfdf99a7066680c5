%TRACKENGINE The tracking engine on a MOT detection file (plug-in).
%   [B, SPANS, S, NOTES] = TRACKENGINE(DET, RESULT, OPTS, DISPLAY) tracks
%   the detections of the file DET with the compiled tracker that TRACKMOT
%   states, writes RESULT (a MOT result file) unless it is '', and returns:
%
%     B      one row per box written: frame, id, left, top, width, height,
%            conf, x, y, taken, where (x, y) is the box's bottom centre and
%            taken the detection the track took in that frame (its place
%            among the frame's detections in file order, 0 for none)
%     SPANS  N-by-2: each track's first and last frame (ids 1..N)
%     S      [tracks, energy linked, energy final, frame rate, image width,
%            image height, noise, motion, detection scale, dynamic weight,
%            the detections' last frame]
%     NOTES  a cell of what the engine decided without failing
%
%   OPTS is a cell of name-value pairs: the options TRACKMOT lists but
%   Picture, GroundTruth and Display, names in any case (snake_case too),
%   values real doubles. DISPLAY 1 prints each stage's energy.
%
%   Errors (mttk:trackengine:<reason>): nargin, nargout, badOption (the
%   option, named as OPTS spells it, and its value), cannotRead (the file), badLine (the file and
%   line), cannotWrite, noMemory. TRACKMOT raises them as its own.
%
%   See also TRACKMOT.

function varargout = trackengine(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:trackengine:notBuilt', ['trackengine: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
