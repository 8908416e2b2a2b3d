// <-- CLI SHELL MODE -->
// vantra_rifgmresba and vantra_rifgmresab.
exec(get_absolute_file_path("rif.tst") + "common.sci", -1);
[A, b] = vantra_tall_problem();
A0 = A;
[x, it, tol] = vantra_rifgmresba(A, b);
assert_checkequal(size(x), [50 1]);
assert_checktrue(vantra_nrel(A, b, x) < 1e-4);
assert_checkequal(A, A0);
assert_checkequal(vantra_rifgmresba(A, b, [], [], [], []), x);

[W, c] = vantra_wide_problem();
xmin = pinv(full(W)) * c;
[y, it, tol] = vantra_rifgmresab(W, c);
assert_checkequal(size(y), [200 1]);
assert_checktrue(vantra_relres(W, c, y) < 1e-6);
assert_checktrue(norm(y - xmin) / norm(xmin) < 1e-4);

// Dependent columns with droptol 0: the breakdown error, no results.
D = [A(:, 1:49), A(:, 1)];
assert_checkerror("vantra_rifgmresba(D, b, 0)", ..
    "vantra_rifgmresba: preconditioning process breaks down because of non-full rank matrix ", 204);
assert_checkerror("vantra_rifgmresab(A, b, 1.5)", ..
    "vantra_rifgmresab: Wrong value for input argument #3: Must be < 1.000000.", 204);
