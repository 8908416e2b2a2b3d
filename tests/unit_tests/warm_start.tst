// <-- CLI SHELL MODE -->
// Initial guesses and several right-hand sides: k columns give the k single
// solves exactly, a solve resumed from a shorter one finishes the work, and a
// b of the wrong shape is still refused.
exec(get_absolute_file_path("warm_start.tst") + "common.sci", -1);
[A, b] = vantra_tall_problem();
B = [b, A * ones(50, 1), (1:200)'];
names = ["vantra_gmresba", "vantra_gmresab", "vantra_rifgmresba", "vantra_rifgmresab", ..
         "vantra_grevgmresba", "vantra_grevgmresab", "vantra_nrsorgmresba"];
for k = 1:7
    f = names(k);
    execstr("[X, it, r3, info] = " + f + "(A, B);");
    assert_checkequal(size(X), [50, 3]);
    assert_checkequal(size(info), [1, 3]);
    for j = 1:3
        execstr("[x, itj, r3j, infoj] = " + f + "(A, B(:, j));");
        assert_checkequal(X(:, j), x);
        assert_checkequal(it(j), itj);
        assert_checkequal(info(j).status, infoj.status);
    end
    // k = 1 is the single-column call
    execstr("[x1, it1] = " + f + "(A, B(:, 1));");
    assert_checkequal(x1, X(:, 1));
    assert_checkerror(f + "(A, B'')", f + ": input 2 must be a vector ", 204);
end
// Resuming restarted BA-GMRES after two cycles of 5 steps repeats the rest.
[x, it, r3, info] = vantra_gmresba(A, b, 5, 400, 1e-10);
[x10] = vantra_gmresba(A, b, 5, 10, 1e-10);
[xr, itr, r3r, infor] = vantra_gmresba(A, b, 5, 390, 1e-10, x10);
assert_checkequal(infor.status, "converged");
assert_checkequal(infor.iterations, info.iterations - 10);
assert_checkequal(xr, x);
// NR-SOR resumed from x10 meets the tolerance.
x10 = vantra_nrsorgmresba(A, b, [], [], 3);
[xr, itr, r3r, infor] = vantra_nrsorgmresba(A, b, [], [], [], 1e-10, x10);
assert_checkequal(infor.status, "converged");
assert_checktrue(vantra_nrel(A, b, xr) < 1e-10);
assert_checkerror("vantra_gmresba(A, b, [], [], [], ones(3, 1))", ..
    "vantra_gmresba: Wrong size for input argument #6: A 50-by-1 matrix expected.", 204);
