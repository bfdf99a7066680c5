%HOTAUDIT HOTA (higher order tracking accuracy) of a tracking result against ground truth.
%   [METRICS, COUNTS] = HOTAUDIT(XGT, YGT, XRES, YRES, TD)
%
%   XGT, YGT    Ground truth, Ng-by-Fg: row i is ground-truth target i,
%               column t frame t (the transpose of the TrackMatrices).
%   XRES, YRES  The tracking result, Nr-by-F, F <= Fg; frames 1..F count.
%   TD          The distance threshold, a scalar >= 0; Inf is allowed.
%   The tracks are read as IDAUDIT reads them: a target is absent from a
%   frame where its x is 0 (NaN counts as present, but is near nothing),
%   YGT and YRES need at least as many elements as their x matrices, and
%   any of the four may be sparse.
%
%   A ground-truth point and a result point d apart in a frame have the
%   similarity S = max(0, 1 - d/(2*TD)); coincident points have S = 1, also
%   with TD = 0. With S the similarity of a frame, gc and rc the presences
%   of each track over frames 1..F:
%
%     PMC(g,r) = sum over frames of S/(rowsum + colsum - S), the term taken
%                as 0 where its denominator is at most eps,
%     A(g,r)   = PMC/(gc + rc - PMC), the alignment of two whole tracks.
%
%   Each frame then matches its points one to one so that the sum of A*S
%   over the matched pairs is as large as it can be (exactly; where several
%   matchings reach it, one of them). For each alpha = 0.05:0.05:0.95 the
%   matched pairs with S >= alpha - eps are true positives; MC(g,r) counts
%   the frames in which they pair track g with track r; and
%
%     DetRe = TP/max(1, TP + FN),  DetPr = TP/max(1, TP + FP),
%     DetA  = TP/max(1, TP + FN + FP),
%     AssA  = sum(MC .* MC ./ max(1, gc + rc - MC)) / max(1, TP),
%     AssRe, AssPr  the same with max(1, gc), max(1, rc),
%     LocA  = max(1e-10, sum of S over the TP) / max(1e-10, TP),
%     HOTA  = sqrt(DetA*AssA),  OWTA = sqrt(DetRe*AssA).
%
%   METRICS     A struct. Fields HOTA, DetA, AssA, DetRe, DetPr, AssRe,
%               AssPr, LocA and OWTA: the means over the 19 alphas;
%               HOTA0 and LocA0: HOTA and LocA at alpha = 0.05;
%               HOTALocA0 = HOTA0*LocA0; alpha: the 19 thresholds, 1-by-19;
%               perAlpha: a struct with the nine curves HOTA .. OWTA, each
%               1-by-19, value k at alpha(k).
%   COUNTS      A struct of 1-by-19 rows, by alpha: alpha, TP, FN, FP, and
%               this sequence's AssA, AssRe, AssPr and LocA. Sequences
%               combine through these alone: add TP, FN and FP; average
%               AssA, AssRe and AssPr weighted by TP,
%               sum(v .* TP)/max(1e-10, sum(TP)), and LocA as
%               max(1e-10, sum(LocA .* TP))/max(1e-10, sum(TP)); then apply
%               the formulas above and take the means. (Averaging the
%               sequences' HOTA would not give the HOTA of the whole.)
%
%   With no result, or no ground truth, the scores are 0 and LocA is 1.
%
%   Working memory grows with the presences, the point pairs within 2*TD
%   and the track pairs that ever meet, never with Ng*Nr.
%
%   Errors (mttk:hotaudit:<reason>): nargin, nargout, notRealDouble,
%   badShape (YGT or YRES smaller than its x matrix, TD not a scalar, fewer
%   ground-truth frames than result frames), notFinite (TD NaN), outOfRange
%   (TD negative), noMemory.
%
%   Example:
%     % Two people over four frames; the result swaps its tracks halfway.
%     Xgt = [1 1 1 1; 5 5 5 5]; Ygt = ones(2, 4);
%     Xres = [1 1 5 5; 5 5 1 1]; Yres = ones(2, 4);
%     m = hotaudit(Xgt, Ygt, Xres, Yres, 1)
%     % m.DetA = 1, m.AssA = 1/3, m.HOTA = sqrt(1/3), m.perAlpha.HOTA(19)
%     [m, c] = hotaudit(sparse(Xgt), Ygt, sparse(Xres), Yres, 1);  % the same
%
%   See also IDAUDIT, TRACKAUDIT.
