function cases = test_gateway_shapes
% Tests of the argument shapes every plug-in refuses through the shared
% accessors: a scalar argument with more than one element (its first
% element used to be taken silently) and an N-D array (read as rows by the
% product of its trailing dimensions).
cases = {@scalars_need_one_element, @nd_arrays_are_refused};
end

function scalars_need_one_element
% {plug-in, results, arguments, fragment of the message}
X = [1 2; 3 4]; Y = [2 1; 0 5]; spans = [1 2; 1 2];
D = ones(2, 3);
p = {0.01, 0.02, 1, 100, 50, 1, -0.01, eye(3), [0 0 1]};
t = {
  'smoothpath',     1, {X, Y, [2 1000; 5 6], spans, 8},              'c must be a scalar; got a 2-by-2'
  'smoothpath',     2, {X, Y, 1, spans, [8 8]},                      'n must be a scalar; got a 1-by-2'
  'crowdpush',      1, {X, Y, [1.5 2], X, 8},                        's must be a scalar'
  'edgelife',       1, {X, Y, [0 10 0 10], [2; 3], spans, 8},        'b must be a scalar; got a 2-by-1'
  'evidencefit',    1, {X, Y, D, D, D, [1 1], 1, spans, 8, 0},       's must be a scalar'
  'evidencefit',    1, {X, Y, D, D, D, 1, [0.3 1], spans, 8, 0},     'lambda must be a scalar'
  'evidencefit',    1, {X, Y, D, D, D, 1, 1, spans, 8, [0 1]},       'useCallback must be a scalar'
  'unpackstate',    1, {1:8, [1 3; 5 7], [2 2], 2},                  'frames must be a scalar'
  'sceneproject',   1, {X, Y, X, [0.01 0.02], p{2:end}},             'dpx must be a scalar'
  'sceneproject',   1, {X, Y, X, p{1:6}, [1 2], p{8:end}},           'kappa1 must be a scalar'
  'occlusionmodel', 1, {X, Y, [0.4 -1], 0.3, 0.9},                   'sigma must be a scalar'
  'occlusionmodel', 1, {X, Y, 0.4, 0.3, [0.9 5]},                    'strength must be a scalar'
  'assignpairs',    1, {X, [2.5 7]},                                 'costUnmatched must be a scalar'
  'trackaudit',     1, {X, Y, X, Y, [0.5 0.5]},                      'td must be a scalar'
  'idaudit',        1, {X, Y, X, Y, [0.5; 0.5]},                     'td must be a scalar'
};
check_rows(t);
end

function nd_arrays_are_refused
% {plug-in, results, arguments, fragment of the message}
A = reshape(1:8, 2, 2, 2); X = [1 2; 3 4]; spans = [1 2; 1 2];
t = {
  'assignpairs',    1, {A, 100},                                     'Cost is 2-by-2-by-2, 3-D'
  'trackaudit',     1, {A, A, A, A, 1},                              'Xgt is 2-by-2-by-2'
  'trackaudit',     1, {X, A, X, X, 1},                              'Ygt is 2-by-2-by-2'
  'idaudit',        1, {X, X, A, A, 1},                              'Xres is 2-by-2-by-2'
  'occlusionmodel', 1, {ones(2, 2, 2), ones(2, 2, 2), 0.4, 0.3, 0.9}, 'X is 2-by-2-by-2'
  'smoothpath',     1, {A, A, 1, spans, 8},                          'X is 2-by-2-by-2'
  'smoothpath',     1, {X, X, 1, cat(3, spans, spans), 8},           'TrackSpans is 2-by-2-by-2'
  'unpackstate',    1, {1:8, cat(3, 1, 3, 5, 7), 2, 2},              'index is 1-by-1-by-4'
  'sceneproject',   1, {X, X, X, 0.01, 0.02, 1, 100, 50, 1, 0, cat(3, eye(3), eye(3)), [0 0 1]}, 'R is 3-by-3-by-2'
  'edgelife',       1, {X, X, reshape([0 10 0 10], 1, 1, 4), 2, spans, 8}, 'TrackingArea is 1-by-1-by-4'
  'trackaudit',     1, {X, X, X, X, ones(1, 1, 1, 2)},               'td is 1-by-1-by-1-by-..., 4-D'
};
check_rows(t);
end

function check_rows(t)
for r = 1:size(t, 1)
  id = sprintf('mttk:%s:badShape', t{r, 1});
  try
    expect_error({id, t{r, 4}}, t{r, 2}, str2func(t{r, 1}), t{r, 3}{:});
  catch err
    error('test_gateway_shapes:row', 'row %d (%s): %s', r, t{r, 1}, err.message);
  end
end
end
