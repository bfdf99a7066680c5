function soak(calls)
%SOAK Calls every plug-in many times in one process and reports memory growth.
%   SOAK(CALLS) calls each plug-in CALLS times (default 100000), alternating
%   a valid call and one that errors, and prints the resident memory of this
%   Octave process after the first 1000 calls and at the end. A plug-in
%   that leaks shows up as growth.
if nargin < 1
  calls = 100000;
end
here = fileparts(mfilename('fullpath'));
root = fileparts(here);
addpath(fullfile(root, 'mex', 'bin'), fullfile(root, 'utils', 'mex', 'bin'), ...
        fullfile(root, 'examples'), fullfile(root, 'tests', 'octave'));
rand('seed', 5); randn('seed', 5); %#ok<RAND>
S = random_scene(20, 5, [0 30 0 30]);
DX = 30 * rand(20, 6); DY = 30 * rand(20, 6); DS = rand(20, 6);
Xg = S.X'; Yg = S.Y';
[f, i] = find(S.X ~= 0);
gtRows = [f, i, S.X(S.X ~= 0), S.Y(S.X ~= 0), ones(numel(f), 2), ones(numel(f), 1), ones(numel(f), 1)];
resRows = [gtRows(:, 1), gtRows(:, 2) + 10, gtRows(:, 3) + 0.1, gtRows(:, 4:6)];
motText = sprintf('%d,%d,%.3f,%.3f,1,1,1,-1,-1,-1\n', gtRows(:, 1:4)');
% {name, valid call, failing call}
work = {
  'unpackstate',  @() unpackstate(S.state, S.index, 20, 5), @() unpackstate(S.state, S.index, 20, 6)
  'smoothpath',   @() smoothpath(S.X, S.Y, 2, S.spans, S.L), @() smoothpath(S.X, S.Y, 2, S.spans, S.L - 1)
  'crowdpush',    @() crowdpush(S.X, S.Y, 1, S.index, S.L), @() crowdpush(S.X, S.Y, 1, S.index, 1)
  'edgelife',     @() edgelife(S.X, S.Y, [0 30 0 30], 2, S.spans, S.L), @() edgelife(S.X, S.Y, [0 30], 2, S.spans, S.L)
  'evidencefit',  @() evidencefit(S.X, S.Y, DX, DY, DS, 1, 0.3, S.spans, S.L, 1), @() evidencefit(S.X, S.Y, DX, DY, DS, 1, 0.3, S.spans, -1, 1)
  'sceneproject', @() sceneproject(S.X, S.Y, S.X, 0.01, 0.01, 1, 0, 0, 1, -1e-3, eye(3), [0 0 50]), @() sceneproject(S.X, S.Y, S.X, 0.01, 0.01, 1, 0, 0, 1, -1e-3, eye(2), [0 0 50])
  'occlusionmodel', @() occlusionmodel(S.X, S.Y, 0.4, 0.3, 0.9), @() occlusionmodel(S.X, S.Y, 0, 0.3, 0.9)
  'trackaudit',   @() trackaudit(Xg, Yg, Xg, Yg, 1), @() trackaudit(Xg, Yg, Xg, Yg, [1 2])
  'idaudit',      @() idaudit(sparse(Xg), Yg, Xg, Yg, 1), @() idaudit(Xg, Yg, Xg, Yg, NaN)
  'hotaudit',     @() hotaudit(sparse(Xg), Yg, Xg, Yg, 1), @() hotaudit(Xg, Yg, Xg, Yg, NaN)
  'assignpairs',  @() assignpairs(sparse(S.X), 1, 'max'), @() assignpairs(S.X, 1, 'avg')
  'motio',        @() motio('read', motText, 'soak'), @() motio('read', [motText '1,2,3\n'], 'soak')
  'motevaluate',  @() motevaluate('sequence', gtRows, resRows, 0.5, 'iou', [1 1 1]), @() motevaluate('sequence', gtRows, resRows, 0.5, 'iou', [1 2 1])
};
fprintf('%-13s %8s %14s %14s %10s\n', 'plug-in', 'calls', 'RSS at 1000', 'RSS at end', 'growth');
for w = 1:size(work, 1)
  for k = 1:calls
    if mod(k, 2) == 1
      [~, ~] = work{w, 2}();
    else
      try
        work{w, 3}();
      catch
      end
    end
    if k == 1000
      early = rss_kb();
    end
  end
  late = rss_kb();
  fprintf('%-13s %8d %11.1f MB %11.1f MB %7.2f MB\n', work{w, 1}, calls, early / 1024, ...
          late / 1024, (late - early) / 1024);
end
end

function kb = rss_kb()
% The resident set size of this process, from /proc (Linux).
text = fileread('/proc/self/status');
kb = sscanf(text(strfind(text, 'VmRSS:') + 6:end), '%d', 1);
end
