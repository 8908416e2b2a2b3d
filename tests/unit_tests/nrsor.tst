// <-- CLI SHELL MODE -->
// vantra_nrsorgmresba: solution, count and residual history.
exec(get_absolute_file_path("nrsor.tst") + "common.sci", -1);
[A, b] = vantra_tall_problem();
A0 = A;
xref = full(A) \ b;
[x, it, res] = vantra_nrsorgmresba(A, b);
assert_checkequal(size(x), [50 1]);
assert_checkequal(size(res), [50 1]);
assert_checktrue(vantra_nrel(A, b, x) < 1e-6);
assert_checktrue(norm(x - xref) / norm(xref) < 1e-4);
assert_checktrue(it >= 1 & it <= 50);
// The history holds the residual norms of the iterations performed.
assert_checktrue(and(res(1:it) > 0));
assert_checkequal(A, A0);
assert_checkequal(vantra_nrsorgmresba(A, b, [], [], [], []), x);

// An empty third column is reported by its number.
E = A; E(:, 3) = 0;
assert_checkerror("vantra_nrsorgmresba(E, b)", "vantra_nrsorgmresba: ||aj|| = zero at j = 3", 204);
assert_checkerror("vantra_nrsorgmresba(A, b, %inf)", ..
    "vantra_nrsorgmresba: Wrong value for input argument #3: Must be < 179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000.", 204);
x0 = vantra_nrsorgmresba(A, b, 0);
assert_checkequal(size(x0), [50 1]);
