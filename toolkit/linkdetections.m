function [X, Y, spans, taken] = linkdetections(DX, DY, DS, varargin)
%LINKDETECTIONS Starting tracks from detections alone, linked frame to frame.
%   [X, Y, SPANS] = LINKDETECTIONS(DX, DY, DS) links the detections of
%   consecutive frames into tracks and returns them as F-by-N
%   TrackMatrices with their N-by-2 TrackSpans, ready for PACKSTATE or
%   TRACKENERGY. DX, DY and DS are F-by-D detection tables (row t frame t,
%   one detection a column, DX == 0 an empty slot; READMOTDETECTIONS).
%
%   It runs the linker of the compiled tracking engine, the one TRACKMOT
%   starts its tracks with (the plug-in LINKFRAMES). Frame by frame, every
%   live track predicts its position at constant velocity from its last
%   detection, and the detections are assigned to the predictions
%   exactly (the kernel of ASSIGNPAIRS): the sum of the distances
%   between prediction and detection over the linked pairs is least,
%   where a pair farther apart than Gate cannot be linked and a track or
%   detection left over costs Gate. A detection left over starts a new
%   track, whatever its score (TRACKMOT's StartScore, which lets only
%   confident detections start tracks, has no counterpart here); a track
%   that finds no detection for more than MaxGap frames in a row ends at
%   its last detection. Afterwards, tracks with fewer than MinLength
%   detections are dropped (most false alarms), the frames missed inside
%   a track are filled by linear interpolation, and the tracks are
%   numbered by their first frame.
%
%   [X, Y, SPANS] = LINKDETECTIONS(DX, DY, DS, OPTS) takes options from
%   the struct OPTS, or from name-value pairs (names in any case; missing
%   options take their defaults):
%     Gate       1     the farthest link, in the units of DX and DY (1 m
%                      suits people walking, at 4 frames a second or more)
%     MaxGap     3     frames in a row a track may miss and go on
%     MinLength  3     detections a track needs to be kept
%     MinScore   0     detections with DS below it are not used (nor
%                      are those with a NaN or infinite coordinate)
%     Smoothing  0.5   weight of the newest step in the velocity estimate
%                      (1: the last step only; 0: no velocity at all)
%     Heights    []    an F-by-D table of the detections' sizes (box
%                      heights, READMOTDETECTIONS): then every distance,
%                      Gate included, is measured in these sizes (the
%                      distance over the mean size of the track's last
%                      detection and the candidate), so one Gate serves
%                      near and far people alike
%     HeightRatio Inf  with Heights: a track and a detection whose sizes
%                      differ by more than this factor are not linked
%                      (people at different depths)
%   Every target is present on every frame of its span; X and Y are 0
%   outside it, and F is the row count of DX. TAKEN, F-by-N, holds the
%   slot (column of DX) of the detection each track took in each frame,
%   0 where it took none (filled frames and frames outside its span).
%
%   Errors (mttk:linkdetections:<reason>): nargin, notRealDouble (DX, DY
%   or DS, or Heights, not a real, full double matrix), badShape (DX not
%   F-by-D, or DY, DS or Heights not the size of DX), badOption.
%
%   Example:
%     [DX, DY, DS] = readmotdetections('det.txt');
%     [X, Y, spans] = linkdetections(DX / 50, DY / 50, DS);   % 50 px a metre
%
%   See also LINKFRAMES, ASSIGNPAIRS, READMOTDETECTIONS, PACKSTATE, TRACKENERGY.
if nargin < 3
  error('mttk:linkdetections:nargin', 'linkdetections: need DX, DY and DS; got %d arguments', nargin);
end
o = options(varargin);
requiredouble('linkdetections', {'DX', 'DY', 'DS'}, {DX, DY, DS});
if ndims(DX) > 2 || ~isequal(size(DY), size(DX)) || ~isequal(size(DS), size(DX))
  error('mttk:linkdetections:badShape', 'linkdetections: DX is %s, DY %s and DS %s; need one F-by-D size', ...
        mat2str(size(DX)), mat2str(size(DY)), mat2str(size(DS)));
end
F = size(DX, 1);
if ~isempty(o.Heights)
  requiredouble('linkdetections', {'OPTS.Heights'}, {o.Heights});
  if ~isequal(size(o.Heights), size(DX))
    error('mttk:linkdetections:badShape', 'linkdetections: OPTS.Heights is %s; need [] or the size of DX, %s', ...
          mat2str(size(o.Heights)), mat2str(size(DX)));
  end
end
% The tracking engine's linker, the one trackmot runs: each kept track's
% detections as [frame slot track] rows, tracks numbered as they started.
[L, N] = linkframes(DX, DY, DS, o.Heights, ...
                    [o.Gate, o.MaxGap, o.MinLength, o.MinScore, o.Smoothing, o.HeightRatio]);
X = zeros(F, N); Y = zeros(F, N); taken = zeros(F, N);
place = L(:, 1) + (L(:, 3) - 1) * F;
at = L(:, 1) + (L(:, 2) - 1) * F;
X(place) = DX(at); Y(place) = DY(at); taken(place) = L(:, 2);
spans = zeros(N, 2);
if N > 0
  spans = [accumarray(L(:, 3), L(:, 1), [N, 1], @min), accumarray(L(:, 3), L(:, 1), [N, 1], @max)];
end
[X, Y] = fillgaps(X, Y, spans);
end

function o = options(given)
number = @(v) isnumeric(v) && isscalar(v) && isreal(v) && ~isnan(v);
whole = @(v) number(v) && v >= 0 && v == fix(v);
o = struct('Gate', 1, 'MaxGap', 3, 'MinLength', 3, 'MinScore', 0, 'Smoothing', 0.5, 'Heights', [], ...
           'HeightRatio', Inf);
rules = {@(v) number(v) && v > 0 && isfinite(v), 'a finite number > 0'
         whole, 'a whole number >= 0'
         whole, 'a whole number >= 0'
         number, 'a number'
         @(v) number(v) && v >= 0 && v <= 1, 'a number from 0 to 1'
         @(v) true, 'a matrix the size of DX (or [])'
         @(v) number(v) && v >= 1, 'a number >= 1'};
o = takeoptions('linkdetections', 'OPTS', 'badOption', o, given, rules);
o.Gate = double(o.Gate); o.MaxGap = double(o.MaxGap); o.MinLength = double(o.MinLength);
o.MinScore = double(o.MinScore); o.Smoothing = double(o.Smoothing); o.HeightRatio = double(o.HeightRatio);
end
