%LINKFRAMES The tracking engine's linker over detection tables (plug-in).
%   [L, N] = LINKFRAMES(DX, DY, DS, H, OPTS) links the detections of the
%   F-by-D tables DX, DY and DS (row t frame t, one detection a column, DX
%   == 0 an empty slot; H is [] or their heights) frame to frame with the
%   linker of the compiled tracking engine, the one TRACKMOT runs, and
%   returns one row per detection of a kept track, [frame slot track]
%   (tracks numbered from 1 as they started), and N, the number of tracks.
%   OPTS is [Gate MaxGap MinLength MinScore Smoothing HeightRatio], as
%   LINKDETECTIONS states them (MaxGap and MinLength may be Inf).
%
%   Errors (mttk:linkframes:<reason>): nargin, nargout, notRealDouble,
%   badShape (DY, DS or H not the size of DX, OPTS not 6 numbers),
%   badOption (an option that breaks its rule, named with its value),
%   noMemory. LINKDETECTIONS is the user's front end over this plug-in.
%
%   See also LINKDETECTIONS, TRACKMOT.

function varargout = linkframes(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:linkframes:notBuilt', ['linkframes: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
