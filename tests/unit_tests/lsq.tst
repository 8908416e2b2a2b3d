// <-- CLI SHELL MODE -->
// vantra_lsq: the automatic command, with and without its option structure.
exec(get_absolute_file_path("lsq.tst") + "common.sci", -1);

// Tall: BA-GMRES or, past the pilot (skipped under the default limit of so
// few columns), CGLS; the report names what was chosen.
[A, b] = vantra_tall_problem();
[x, it, relres, info] = vantra_lsq(A, b);
assert_checkequal(size(x), [50 1]);
assert_checktrue(vantra_nrel(A, b, x) < 1.01e-6);
assert_checkalmostequal(relres, vantra_relres(A, b, x), 1e-8);
assert_checkequal(info.method, "auto");
assert_checkequal(info.status, "converged");
assert_checktrue(or(info.chosen == ["nrsor-ba", "scaled-ba", "scaled-cgls"]));
for name = ["omega", "nin", "restart", "maxit", "colours", "history", "nrel", "relres"]
    assert_checktrue(isfield(info, name));
end
// CGLS keeps no basis: restart 0; the GMRES methods have one.
assert_checkequal(info.restart >= 1, info.chosen <> "scaled-cgls");

// One output only, and a statement-level call, work too.
x1 = vantra_lsq(A, b);
assert_checkequal(x1, x);

// Options: a tighter tolerance, a limit, a start and a memory budget.
opts = struct("tol", 1e-10, "maxit", 500);
[x2, it2, relres2, info2] = vantra_lsq(A, b, opts);
assert_checktrue(vantra_nrel(A, b, x2) < 1.01e-10);
[x3, it3] = vantra_lsq(A, b, struct("x0", x2, "tol", 1e-10));
assert_checkequal(it3, 0);
assert_checkequal(x3, x2);
// (A limit above 160 keeps the GMRES pilot, whose basis the budget cuts.)
[x4, it4, r4, info4] = vantra_lsq(A, b, struct("memory_limit", 8 * 50 * 4, "maxit", 500));
assert_checktrue(info4.restart <= 3);
assert_checktrue(vantra_nrel(A, b, x4) < 1.01e-6);
[x5, it5, r5] = vantra_lsq(A, b, []);
assert_checkequal(x5, x);

// Wide: AB-GMRES with row scaling, a consistent problem solved to relres.
[W, c] = vantra_wide_problem();
[y, itw, relw, infow] = vantra_lsq(W, c);
assert_checkequal(infow.chosen, "scaled-ab");
assert_checktrue(vantra_relres(W, c, y) < 1.01e-6);

// Several right-hand sides: one report per column.
[X, its, rels, infos] = vantra_lsq(A, [b, 2 * b]);
assert_checkequal(size(X), [50 2]);
assert_checkequal(size(infos), [1 2]);

// Refusals.
assert_checkerror("vantra_lsq(A, b, struct(""tolerance"", 1e-3))", ..
    "vantra_lsq: Unknown field ""tolerance"" in input argument #3: the fields are tol, maxit, x0 and memory_limit.", 204);
assert_checkerror("vantra_lsq(A, b, 3)", ..
    "vantra_lsq: Wrong type for input argument #3: A 1x1 structure expected, a real matrix given.", 204);
assert_checkerror("vantra_lsq(A, b, struct(""tol"", 2))", ..
    "vantra_lsq: Field ""tol"" of input argument #3 must be in [0, 1].", 204);
assert_checkerror("vantra_lsq(A, b, struct(""x0"", ones(3, 1)))", ..
    "vantra_lsq: Field ""x0"" of input argument #3 must be a real 50-by-1 matrix.", 204);
assert_checkerror("vantra_lsq(A, b, struct(""maxit"", 1.5))", ..
    "vantra_lsq: Field ""maxit"" of input argument #3 must be an integer in [0, 2147483647].", 204);
