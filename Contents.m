% mttk: multi-target tracking kernels for MATLAB and GNU Octave
% Functions and plug-ins; mttk_version gives the release in use.
%
% Set-up
%   mttk_setup         - Put mttk on the path (plug-ins, helpers, toolkit).
%   build_plugins      - Build the plug-ins with mex, all or those named.
%   mttk_version       - The version of mttk.
%
% Energy terms and state (plug-ins, mex/bin)
%   unpackstate        - Turn a StateVector into per-frame TrackMatrices.
%   smoothpath         - Dynamic (constant-velocity) energy term and its gradient.
%   crowdpush          - Exclusion energy term and its gradient.
%   edgelife           - Persistence energy term and its gradient.
%   evidencefit        - Detection energy term, its gradient and the occlusion arrays.
%
% Evaluation (plug-ins, mex/bin)
%   trackaudit         - CLEAR MOT scores of a tracking result against ground truth.
%   idaudit            - Identity metrics (IDF1, IDP, IDR) against ground truth.
%   hotaudit           - HOTA (DetA, AssA, LocA, per alpha) against ground truth.
%
% Camera, occlusion and assignment (plug-ins, utils/mex/bin)
%   sceneproject       - Project world points into an image (Tsai camera model).
%   occlusionmodel     - The occlusion model of computeOcclusions2, compiled.
%   assignpairs        - Optimal one-to-one pairing with a cost for leaving one out.
%   motio              - The MOT benchmark's text format in memory.
%   motevaluate        - Benchmark-style evaluation of one sequence, and combination.
%   trackengine        - The tracking engine on a MOT detection file (trackmot's engine).
%   linkframes         - The tracking engine's linker over detection tables (linkdetections' engine).
%
% Toolkit (toolkit)
%   readmot            - Read a file in the MOT benchmark's text format.
%   writemot           - Write tracking results in the MOT benchmark's text format.
%   readmotdetections  - Read a detection file in the MOT benchmark's text format.
%   linkdetections     - Starting tracks from detections alone, linked frame to frame.
%   packstate          - Pack TrackMatrices into a StateVector.
%   trackweights       - Default weights of trackenergy, in metres or scaled.
%   trackenergy        - The tracker's energy and its gradient over a StateVector.
%   lbfgsdescent       - Minimise a smooth function with L-BFGS.
%   plottracks         - Draw tracks, detections and the tracking area.
%   savepng            - Write a figure to a PNG file of a given size, without Ghostscript.
%   trackmot           - Track a MOT detection file into a MOT result file.
%
% Evaluation (toolkit)
%   evaluate_mot_files - Score MOT-benchmark result files or folders against ground truth.
%   scoretracks        - Score the toolkit's tracks against ground truth, by name.
%   trackauditresults  - TRACKAUDIT's twenty results as a struct of named fields.
%
% Examples (examples; mttk_setup('examples') adds them)
%   demo_tracker       - Track a small crowd from its detections, end to end.
%   computeOcclusions2 - The occlusion model that evidencefit calls.
%   occlusion_reference - The same occlusion model, written plainly.
