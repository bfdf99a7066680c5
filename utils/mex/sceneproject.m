%SCENEPROJECT Project world points into image coordinates (Tsai camera model).
%   [XF, YF] = SCENEPROJECT(X, Y, Z, DPX, DPY, SX, CX, CY, F, KAPPA1, R, T)
%
%   Projects the world points (X, Y, Z), three M-by-N matrices in the
%   layout of the TrackMatrices, into the image of one calibrated camera
%   with one radial distortion coefficient:
%
%     [xc; yc; zc] = R * [xw; yw; zw] + T
%     Xu = F*xc/zc,  Yu = F*yc/zc               (undistorted sensor point)
%     Xu = Xd*(1 + KAPPA1*Rd^2), likewise Yu     (solved for Xd, Yd)
%     XF = SX*Xd/DPX + CX,  YF = Yd/DPY + CY
%
%   A point whose world x is 0 is absent: XF and YF are 0 there. Points
%   behind the camera are projected by the same formulas; a point in the
%   focal plane (zc = 0) gives Inf or NaN.
%
%   X, Y, Z     World coordinates; Y and Z need at least as many elements
%               as X, which sets the M-by-N shape of the results.
%   DPX, DPY    Sensor element pitch, horizontal and vertical.
%   SX          Horizontal scale factor (applies to x only).
%   CX, CY      Image centre, in pixels.
%   F           Effective focal length, in sensor units.
%   KAPPA1      Radial distortion coefficient, in 1/sensor units^2. Where
%               KAPPA1 < 0 and a point lies beyond the peak of the
%               distortion curve, its distorted radius is the peak radius.
%   R           World-to-camera rotation, 3-by-3, read in MATLAB's storage
%               order (R(:) = [R11 R21 R31 R12 ...]).
%   T           World-to-camera translation, 3 elements.
%
%   Errors (mttk:sceneproject:<reason>): nargin, nargout, notRealDouble,
%   badShape (Y or Z smaller than X, R with fewer than nine elements, T
%   with fewer than three, a camera parameter with other than one element,
%   any argument N-D), noMemory (results larger than
%   can be had).
%
%   Example:
%     [xf, yf] = sceneproject(2, 4, 2, 0.01, 0.02, 1, 100, 50, 1, 0, ...
%                             eye(3), [0 0 0])
%     % xf = 200, yf = 150

function varargout = sceneproject(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:sceneproject:notBuilt', ['sceneproject: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
