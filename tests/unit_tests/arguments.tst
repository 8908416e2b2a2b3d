// <-- CLI SHELL MODE -->
// Argument errors of every command: messages and codes, and the input
// matrix unchanged afterwards.
exec(get_absolute_file_path("arguments.tst") + "common.sci", -1);
[A, b] = vantra_tall_problem();
A0 = A;
names = ["vantra_gmresba", "vantra_gmresab", "vantra_rifgmresba", "vantra_rifgmresab", ..
         "vantra_grevgmresba", "vantra_grevgmresab", "vantra_nrsorgmresba"];
maxin = [6 6 8 8 9 9 7];
for k = 1:7
    f = names(k);
    assert_checkerror(f + "(A)", msprintf("%s: Wrong number of input argument(s): 2 to %d expected.", f, maxin(k)), 77);
    assert_checkerror("[a1, a2, a3, a4, a5] = " + f + "(A, b)", msprintf("%s: Wrong number of output argument(s): 1 to 4 expected.", f), 78);
    assert_checkerror(f + "(full(A), b)", [f + ": input 1 must be a sparse matrix "; ..
        f + ": Wrong type for input argument #1: A real sparse matrix expected, a real matrix given."], 204);
    assert_checkerror(f + "(A > 0, b)", [f + ": input 1 must be a sparse matrix "; ..
        f + ": Wrong type for input argument #1: A real sparse matrix expected, a boolean sparse matrix given."], 204);
    assert_checkerror(f + "(A * %i, b)", [], 204);
    assert_checkerror(f + "(A, b'')", f + ": input 2 must be a vector ", 204);
    assert_checkerror(f + "(A, b(1:10))", f + ": input 2 must have the same row length than input 1 ", 204);
    assert_checkerror(f + "(A, sparse(b))", [f + ": input 2 must be a dense matrix "; ..
        f + ": Wrong type for input argument #2: A real column vector expected, a real sparse matrix given."], 204);
    assert_checkerror(f + "(A, int8(b))", [f + ": input 2 must be a dense matrix "; ..
        f + ": Wrong type for input argument #2: A real column vector expected, an int8 matrix given."], 204);
    // Position 3 is an integral argument (restart) for the plain commands,
    // a real one (droptol, omega) for the others.
    if k <= 2 then
        own = f + ": input 3 must be a dense matrix of double";
        expected = "A real integral scalar";
    else
        own = f + ": input 3 must be a dense matrix of double ";
        expected = "A real scalar";
    end
    assert_checkerror(f + "(A, b, ""x"")", [own; f + ": Wrong type for input argument #3: " + expected + " expected, a string given."], 204);
    assert_checkerror(f + "(A, b, ""x"")", [], 204);
    assert_checkerror(f + "(A, b, [1 2])", f + ": input 3 must be a scalar ", 204);
    assert_checkequal(A, A0);
end
// Integral arguments: fractions, range, and the integral conversion limits.
assert_checkerror("vantra_gmresba(A, b, 2.5)", ..
    "vantra_gmresba: Wrong integer in argument #3: found 2.500000e+00 which is different from the closest integer 2.", 999);
assert_checkerror("vantra_gmresba(A, b, 2147483648)", ..
    "vantra_gmresba: Too large integer value in argument #3: found 2.147484e+09 while maximum value is 2147483647.", 999);
assert_checkerror("vantra_gmresba(A, b, 0)", ..
    "vantra_gmresba: Wrong value for input argument #3: Must be > 0.", 204);
assert_checkerror("vantra_gmresab(A, b, [], -1)", ..
    "vantra_gmresab: Wrong value for input argument #4: Must be > 0.", 204);
assert_checkerror("vantra_gmresba(A, b, [], [], 1.5)", ..
    "vantra_gmresba: Wrong value for input argument #5: Must be < 1.000000.", 204);
assert_checkequal(A, A0);
