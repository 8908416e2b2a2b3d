// <-- CLI SHELL MODE -->
// The session survives every kind of argument: values Scilab would read only
// in part (complex values, hypermatrices) and arguments that are no matrix at
// all are refused with a message naming the input; odd shapes, huge counts,
// repeated loading and unlinking leave the commands working.
exec(get_absolute_file_path("robustness.tst") + "common.sci", -1);
A = sparse([2 1; 0 3]);
b = [1; 2];
xref = [1/6; 2/3];
A0 = A; b0 = b;
names = ["vantra_gmresba", "vantra_gmresab", "vantra_rifgmresba", "vantra_rifgmresab", ..
         "vantra_grevgmresba", "vantra_grevgmresab", "vantra_nrsorgmresba"];
maxin = [6 6 8 8 9 9 7];
// "A, b, [], ..., value" with value at input position pos.
function s = vantra_args_at(pos, value)
    s = "A, b";
    for k = 3:pos - 1
        s = s + ", []";
    end
    s = s + ", " + value;
endfunction

for k = 1:7
    f = names(k);
    // Complex values: refused, never reduced to their real part.
    assert_checkerror(f + "(sparse([1 %i; 0 1]), b)", f + ": input 1 must be real, not complex", 204);
    assert_checkerror(f + "(A, [1 + %i; 1])", f + ": input 2 must be real, not complex", 204);
    assert_checkerror(f + "(A, complex(b, 0))", f + ": input 2 must be real, not complex", 204);
    for pos = 3:maxin(k)
        assert_checkerror(f + "(" + vantra_args_at(pos, "complex(1, 0)") + ")", msprintf("%s: input %d must be real, not complex", f, pos), 204);
    end
    // Hypermatrices: shape tests see every extent.
    assert_checkerror(f + "(A, ones(2, 1, 2))", f + ": input 2 must be a vector ", 204);
    assert_checkerror(f + "(A, b, ones(1, 1, 2))", f + ": input 3 must be a scalar ", 204);
    assert_checkalmostequal(evstr(f + "(A, b, ones(1, 1, 0))"), xref, 1e-10);
    // No matrix at all: the command's own type messages, code 204.
    assert_checkerror(f + "(list(1), b)", [f + ": input 1 must be a sparse matrix "; ..
        f + ": Wrong type for input argument #1: A real sparse matrix expected, a list given."], 204);
    assert_checkerror(f + "(A, list(1, 2))", [f + ": input 2 must be a dense matrix "; ..
        f + ": Wrong type for input argument #2: A real column vector expected, a list given."], 204);
    assert_checkerror(f + "(A, {1; 2})", [f + ": input 2 must be a dense matrix "; ..
        f + ": Wrong type for input argument #2: A real column vector expected, a structure or typed list given."], 204);
    for bad = ["list(1)", "list()", "struct()", "{}", "sin"]
        ierr = execstr(f + "(A, b, " + bad + ")", "errcatch");
        assert_checkequal(ierr, 204);
        vantra_check_contains(lasterror(), f + ": input 3 must be a dense matrix of double");
    end
    // Empty and degenerate matrices: a clear error or a result, never a crash.
    assert_checkerror(f + "(spzeros(0, 5), zeros(0, 1))", f + ": input 2 must be a vector ", 204);
    assert_checkerror(f + "(sparse([]), [])", f + ": input 2 must be a vector ", 204);
    assert_checkerror(f + "(spzeros(5, 0), ones(5, 1))", [], 204);
    assert_checkequal(evstr(f + "(sparse(2), 4)"), 2);
    // Huge restart or iteration limits on a tiny problem: solved, or "No more
    // memory." for the NR-SOR work arrays sized by the limit.
    maxitpos = [4 4 5 5 6 6 5];
    ierr = execstr("x = " + f + "(" + vantra_args_at(maxitpos(k), "2147483647") + ");", "errcatch");
    if ierr <> 0 then
        assert_checkequal(ierr, 112);
        assert_checkequal(lasterror(), f + ": No more memory.");
    else
        assert_checkalmostequal(x, xref, 1e-8);
    end
    // The arguments are untouched and the command still works after errors.
    assert_checkequal(A, A0);
    assert_checkequal(b, b0);
    assert_checkalmostequal(evstr(f + "(A, b)"), xref, 1e-8);
end

// Restart lengths far beyond the problem size cost nothing.
assert_checkalmostequal(vantra_gmresba(A, b, 2147483646, 2147483647), xref, 1e-10);
assert_checkalmostequal(vantra_gmresab(A, b, 100000000), xref, 1e-10);
assert_checkalmostequal(vantra_rifgmresab(A, b, [], 100000000), xref, 1e-10);
assert_checkalmostequal(vantra_grevgmresba(A, b, [], [], 100000000), xref, 1e-10);

// Statement level, inside a function, inside try/catch.
vantra_rifgmresba(A, b);
assert_checkalmostequal(ans, xref, 1e-10);
function [x, it, r] = vantra_solve_in_function(M, v)
    [x, it, r] = vantra_grevgmresab(M, v);
endfunction
[x, it, r] = vantra_solve_in_function(A, b);
assert_checkalmostequal(x, xref, 1e-10);
caught = %f;
try
    x = vantra_nrsorgmresba(A, [1; 2; 3]);
catch
    caught = %t;
end
assert_checktrue(caught);

// Loading twice, and again after the commands were removed or unlinked.
exec(get_absolute_file_path("robustness.tst") + "../../loader.sce", -1);
exec(get_absolute_file_path("robustness.tst") + "../../loader.sce", -1);
assert_checkalmostequal(vantra_gmresab(A, b), xref, 1e-10);
clearfun("vantra_gmresab");
assert_checkfalse(isdef("vantra_gmresab"));
exec(get_absolute_file_path("robustness.tst") + "../../loader.sce", -1);
assert_checkalmostequal(vantra_gmresab(A, b), xref, 1e-10);
ulink();
assert_checkalmostequal(vantra_gmresba(A, b), xref, 1e-10);
exec(get_absolute_file_path("robustness.tst") + "../../loader.sce", -1);
assert_checkalmostequal(vantra_gmresba(A, b), xref, 1e-10);

// Many rapid calls: results stay the same and the process does not grow.
function kb = vantra_rss_kb_now()
    lines = mgetl("/proc/self/status");
    l = lines(grep(lines, "VmRSS:"));
    kb = strtod(stripblanks(strsubst(strsubst(l, "VmRSS:", ""), "kB", "")));
endfunction
for k = 1:7
    execstr("for i = 1:200, x = " + names(k) + "(A, b); end");
end
before = vantra_rss_kb_now();
for k = 1:7
    execstr("for i = 1:10000, [x, it, r] = " + names(k) + "(A, b); end");
    assert_checkalmostequal(x, xref, 1e-8);
    execstr("for i = 1:1000, ierr = execstr(""" + names(k) + "(A, b, 1 + %i)"", ""errcatch""); end");
    assert_checkequal(ierr, 204);
end
after = vantra_rss_kb_now();
mprintf("resident set: %d kB before, %d kB after 77000 calls\n", before, after);
assert_checktrue(after - before < 10000);
