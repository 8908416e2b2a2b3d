// <-- CLI SHELL MODE -->
// The fourth result of every command: a structure whose status agrees with
// the measures recomputed from x, and the warning printed exactly when the
// status is not a converged one.
exec(get_absolute_file_path("info.tst") + "common.sci", -1);
[A, b] = vantra_tall_problem();
names = ["vantra_gmresba", "vantra_gmresab", "vantra_rifgmresba", "vantra_rifgmresab", ..
         "vantra_grevgmresba", "vantra_grevgmresab", "vantra_nrsorgmresba"];
ab = [%f %t %f %t %f %t %f];
fields = ["method", "status", "message", "iterations", "relres", "nrel", "history", ..
          "setup_seconds", "solve_seconds"];
for k = 1:7
    f = names(k);
    execstr("[x, it, r3, info] = " + f + "(A, b);");
    assert_checkequal(typeof(info), "st");
    for name = fields
        assert_checktrue(isfield(info, name));
    end
    assert_checkequal(info.method, strsubst(f, "vantra_", ""));
    assert_checktrue(info.iterations == it | info.iterations == it - 1);
    assert_checkalmostequal(info.nrel, vantra_nrel(A, b, x), 1e-8);
    assert_checkalmostequal(info.relres, vantra_relres(A, b, x), 1e-8);
    assert_checktrue(size(info.history, 1) == it);
    assert_checktrue(info.solve_seconds >= 0);
    select info.status
    case "converged" then
        if ab(k) then
            assert_checktrue(info.relres < 1e-6);
        else
            assert_checktrue(info.nrel < 1e-6);
        end
    case "least_squares" then
        assert_checktrue(ab(k));
        assert_checktrue(info.nrel < 1e-6);
    else
        error(f + ": status " + info.status + ": " + info.message);
    end
    assert_checktrue(length(info.message) > 0);
end
// RIF and Greville report their stored entries.
[x, it, r3, info] = vantra_rifgmresba(A, b);
assert_checktrue(info.preconditioner_nnz >= 50);
[x, it, r3, info] = vantra_grevgmresba(A, b);
assert_checktrue(info.preconditioner_nnz >= 50);
// A limit too small: status limit and the warning.
id = vantra_capture_start();
[x, it, r3, info] = vantra_gmresba(A, b, [], 2);
t = vantra_capture_end(id);
assert_checkequal(info.status, "limit");
vantra_check_contains(t, "Algorithm did not converge.");
// NaN in A or b is refused before any work.
An = A; An(1, 1) = %nan;
assert_checkerror("vantra_gmresba(An, b)", ..
    "vantra_gmresba: Wrong value for input argument #1: Must not contain NaN or Inf.", 204);
bn = b; bn(3) = %inf;
assert_checkerror("vantra_nrsorgmresba(A, bn)", ..
    "vantra_nrsorgmresba: Wrong value for input argument #2: Must not contain NaN or Inf.", 204);
