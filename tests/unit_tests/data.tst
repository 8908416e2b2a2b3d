// <-- CLI SHELL MODE -->
// Real least-squares matrices of the shared corpus, read with ReadHBSparse.
exec(get_absolute_file_path("data.tst") + "common.sci", -1);
data = getenv("VANTRA_DATA_DIR", "");
if data == "" | ~isdir(data) then
    mprintf("skipped: the shared data folder is absent\n");
    return;
end
for name = ["well1033", "illc1033"]
    A = ReadHBSparse(data + "/hb/" + name + ".rra");
    b = ones(size(A, 1), 1);
    x = vantra_nrsorgmresba(A, b, [], [], 5000, 1e-10);
    assert_checktrue(vantra_nrel(A, b, x) < 1e-8);
    x = vantra_gmresba(A, b, [], [], 1e-10);
    assert_checktrue(vantra_nrel(A, b, x) < 1e-6);
    x = vantra_rifgmresba(A, b);
    assert_checktrue(vantra_nrel(A, b, x) < 1e-3);
    x = vantra_grevgmresba(A, b);
    assert_checktrue(vantra_nrel(A, b, x) < 1e-3);
end
// A wide consistent problem: the transpose of well1033.
A = ReadHBSparse(data + "/hb/well1033.rra")';
b = A * ones(size(A, 2), 1);
xmin = pinv(full(A)) * b;
for f = ["vantra_gmresab", "vantra_rifgmresab", "vantra_grevgmresab"]
    execstr("x = " + f + "(A, b);");
    assert_checktrue(vantra_relres(A, b, x) < 1e-6);
    assert_checktrue(norm(x - xmin) / norm(xmin) < 1e-3);
end
