// <-- CLI SHELL MODE -->
// vantra_grevgmresba and vantra_grevgmresab.
exec(get_absolute_file_path("grev.tst") + "common.sci", -1);
[A, b] = vantra_tall_problem();
A0 = A;
[x, it, tol] = vantra_grevgmresba(A, b);
assert_checkequal(size(x), [50 1]);
assert_checktrue(vantra_nrel(A, b, x) < 1e-4);
assert_checkequal(A, A0);
assert_checkequal(vantra_grevgmresba(A, b, [], [], [], [], []), x);

[W, c] = vantra_wide_problem();
xmin = pinv(full(W)) * c;
[y, it, tol] = vantra_grevgmresab(W, c);
assert_checkequal(size(y), [200 1]);
assert_checktrue(vantra_relres(W, c, y) < 1e-6);
assert_checktrue(norm(y - xmin) / norm(xmin) < 1e-4);

// droptol and deptol of 0 are accepted; the inverse is then exact, the Krylov
// space invariant at once, and that space holds the solution.
[y0, k0, r0] = vantra_grevgmresab(W, c, 0, 0);
assert_checkequal(size(y0), [200 1]);
assert_checktrue(vantra_relres(W, c, y0) < 1e-6);
assert_checktrue(k0 <= 2);

// A zero first column stops the construction: an error, no results.
Z = [spzeros(200, 1), A(:, 2:50)];
assert_checkerror("vantra_grevgmresba(Z, b)", ..
    "vantra_grevgmresba: preconditioning process breaks down because column 1 of input 1 is zero or nearly zero ", 204);
assert_checkerror("vantra_grevgmresba(A, b, 0.1, 2)", ..
    "vantra_grevgmresba: Wrong value for input argument #4: Must be < 1.000000.", 204);
