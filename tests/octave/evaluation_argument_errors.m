function t = evaluation_argument_errors(plugin, nout)
%EVALUATION_ARGUMENT_ERRORS Bad calls of an evaluation plug-in's track arguments.
%   T = EVALUATION_ARGUMENT_ERRORS(PLUGIN, NOUT) is a table for EXPECT_ERRORS
%   of the calls that PLUGIN (taking Xgt, Ygt, Xres, Yres, td, with at most
%   NOUT results) must refuse, with the ids mttk:PLUGIN:<reason>.
X = [1 2; 3 4];
id = @(reason) ['mttk:' plugin ':' reason];
t = {
  id('nargin'),        1,        {X, X, X, X}
  id('nargout'),       nout + 1, {X, X, X, X, 1}
  id('notRealDouble'), 1,        {int16(X), X, X, X, 1}
  id('notRealDouble'), 1,        {X, X, sparse(X) * 1i, X, 1}
  id('notRealDouble'), 1,        {X, X, X, X, single(1)}
  {id('badShape'), 'Ygt has 2 elements'}, 1, {X, X(1, :), X, X, 1}
  id('badShape'),      1,        {X, X, X, sparse([1 2 3]), 1}
  id('badShape'),      1,        {X, X, X, X, [1 2]}
  id('badShape'),      1,        {X(:, 1), X(:, 1), X, X, 1}
  {id('notFinite'), 'td is NaN'}, 1, {X, X, X, X, NaN}
  {id('outOfRange'), 'td is -0.5'}, 1, {X, X, X, X, -0.5}
};
end
