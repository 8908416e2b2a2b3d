// <-- CLI SHELL MODE -->
// vantra_gmresba and vantra_gmresab on tall and wide problems.
exec(get_absolute_file_path("gmres_plain.tst") + "common.sci", -1);
[A, b] = vantra_tall_problem();
A0 = A; b0 = b;
xref = full(A) \ b;

[x, it, tol] = vantra_gmresba(A, b);
assert_checkequal(size(x), [50 1]);
assert_checkequal(size(it), [1 1]);
assert_checkequal(size(tol), [1 1]);
assert_checktrue(vantra_nrel(A, b, x) < 1e-6);
assert_checktrue(norm(x - xref) / norm(xref) < 1e-4);
assert_checkequal(A, A0);
assert_checkequal(b, b0);

// [] placeholders select the defaults; explicit defaults give the same result.
x2 = vantra_gmresba(A, b, [], [], []);
assert_checkequal(x2, x);
x3 = vantra_gmresba(A, b, 50, 50, 1e-6);
assert_checkequal(x3, x);

// Statement-level call: one result, no error.
vantra_gmresba(A, b);
assert_checkequal(ans, x);

// Wide consistent problem: AB-GMRES from zero gives the minimum-norm solution.
[W, c] = vantra_wide_problem();
xmin = pinv(full(W)) * c;
[y, it, tol] = vantra_gmresab(W, c);
assert_checkequal(size(y), [200 1]);
assert_checktrue(vantra_relres(W, c, y) < 1e-6);
assert_checktrue(norm(y - xmin) / norm(xmin) < 1e-5);
assert_checktrue(tol < 1e-6);

// Iteration limit 0: zero vector, count 1, relative residual 1, and the warning.
id = vantra_capture_start(); [z, k, r] = vantra_gmresab(W, c, [], 0); t = vantra_capture_end(id);
vantra_check_contains(t, "vantra_gmresab: Warning :");
vantra_check_contains(t, "Algorithm did not converge.");
assert_checkequal(z, zeros(200, 1));
assert_checkequal(k, 1);
assert_checkequal(r, 1);

// b = 0: zero solution, count 0, residual 0, no warning.
id = vantra_capture_start(); [z, k, r] = vantra_gmresba(A, zeros(200, 1)); t = vantra_capture_end(id);
assert_checkequal(strindex(t, "Warning"), []);
assert_checkequal(z, zeros(50, 1));
assert_checkequal(k, 0);
assert_checkequal(r, 0);
