function check_value_only(energy)
%CHECK_VALUE_ONLY Assert that an energy term's value does not depend on nargout.
%   CHECK_VALUE_ONLY(ENERGY) calls E1 = ENERGY() and [E2, G] = ENERGY() and
%   asserts that E1 and E2 have the same bits.
E1 = energy();
[E2, ~] = energy();
assert(isequal(typecast(E1, 'uint64'), typecast(E2, 'uint64')), ...
       'value %.17g with one result, %.17g with two', E1, E2);
end
