function w = trackweights(unitsPerMetre)
%TRACKWEIGHTS Default weights of TRACKENERGY, for people in metres or scaled.
%   W = TRACKWEIGHTS returns the weights struct of TRACKENERGY for people
%   walking, with positions in metres:
%
%     field            default  what it sets
%     detectionScale   0.5 m    S of EVIDENCEFIT: how far a detection pulls
%     occlusion        0.3      LAMBDA of EVIDENCEFIT: cost of being visible
%                               (a hidden target pays less for a miss)
%     callback         false    true: EVIDENCEFIT asks computeOcclusions2
%                               (examples/) for visibilities; false: no
%                               occlusion reasoning (every target visible)
%     dynamic          10       weight of SMOOTHPATH (divisor 1), per m^2
%     exclusion        0.05     weight of CROWDPUSH
%     exclusionScale   0.5 m    S of CROWDPUSH: personal space
%     persistence      1        weight of EDGELIFE
%     borderScale      1 m      B of EDGELIFE: how near the border a track
%                               may start or end for free
%     trackCost        0        paid once by every track: makes the number
%                               of tracks part of the energy (TRACKMOT)
%
%   The detection and exclusion terms are sums of dimensionless fractions
%   and the persistence term of values in (0, 1), so their weights carry
%   no unit; the dynamic term sums squared second differences of position,
%   so its weight is per squared length.
%
%   How the defaults were chosen. Near a detection of score DS the
%   detection term grows like DS*d^2/S^2 with the distance d, and the
%   dynamic term like DYNAMIC*a^2 with the second difference a of the
%   path. A track trusts its detections and its own smoothness in the
%   right balance when DYNAMIC is near DS/S^2 * (detection noise / true
%   second difference)^2. For DS near 1, S = 0.5 m, detections 10 to 15 cm
%   off and people who turn or change pace at 0.5 to 1 m/s^2 (3 to 6 cm a
%   frame at 4 frames a second) that is 10 to 60; the default, 10, is the
%   cautious end, which cuts no corners. At higher frame rates the true
%   second difference per frame shrinks with the square of the frame
%   interval while detection noise does not: raise DYNAMIC when tracks
%   jitter, lower it when they cut corners.
%
%   W = TRACKWEIGHTS(UNITSPERMETRE) scales the defaults to positions in
%   other units, UNITSPERMETRE of them to a metre (100 for centimetres, or
%   the pixels a metre spans at the people's distance for image
%   coordinates): the three scales are multiplied by UNITSPERMETRE and
%   DYNAMIC is divided by its square, which leaves every term's value, and
%   so the tracks, unchanged up to the change of units. The occlusion model
%   computeOcclusions2 has its own sizes in metres, and evidencefit calls it
%   with X and Y alone: before using CALLBACK in other units, put a function
%   of that name first on the path that calls OCCLUSIONMODEL with SIGMA and
%   TAU scaled by UNITSPERMETRE.
%
%   Example:
%     w = trackweights(50);          % image coordinates, 50 pixels a metre
%     w.callback = true;             % with computeOcclusions2 on the path
%
%   See also TRACKENERGY, EVIDENCEFIT, SMOOTHPATH, CROWDPUSH, EDGELIFE.
if nargin < 1
  unitsPerMetre = 1;
end
if ~isnumeric(unitsPerMetre) || ~isscalar(unitsPerMetre) || ~isreal(unitsPerMetre) ...
    || ~(unitsPerMetre > 0) || ~isfinite(unitsPerMetre)
  if isnumeric(unitsPerMetre) && isscalar(unitsPerMetre)
    given = num2str(unitsPerMetre);
  else
    given = sprintf('a %s %s', mat2str(size(unitsPerMetre)), class(unitsPerMetre));
  end
  error('mttk:trackweights:outOfRange', ...
        'trackweights: UNITSPERMETRE is %s; need one finite number > 0', given);
end
k = double(unitsPerMetre);
w = struct('detectionScale', 0.5 * k, 'occlusion', 0.3, 'callback', false, ...
           'dynamic', 10 / k ^ 2, 'exclusion', 0.05, 'exclusionScale', 0.5 * k, ...
           'persistence', 1, 'borderScale', 1 * k, 'trackCost', 0);
% Units so small or so large that a scaled weight overflows to Inf or
% vanishes to 0 would leave TRACKENERGY with weights it refuses or ignores.
scaled = [w.detectionScale, w.dynamic, w.exclusionScale, w.borderScale];
if ~all(isfinite(scaled) & scaled > 0)
  error('mttk:trackweights:outOfRange', ['trackweights: UNITSPERMETRE is %g, which scales ' ...
        'DYNAMIC to %g; need units in which every weight is finite and > 0'], k, w.dynamic);
end
end
