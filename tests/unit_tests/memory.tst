// <-- CLI SHELL MODE -->
// Repeated calls release everything Scilab hands to the commands: 1000 calls
// on a matrix of about 1e5 entries must not grow the process.
function kb = vantra_rss_kb()
    lines = mgetl("/proc/self/status");
    l = lines(grep(lines, "VmRSS:"));
    kb = strtod(stripblanks(strsubst(strsubst(l, "VmRSS:", ""), "kB", "")));
endfunction

rand("seed", 3);
A = sprand(20000, 2000, 0.0025) + [speye(2000, 2000); spzeros(18000, 2000)];
b = ones(20000, 1);
for k = 1:100
    x = vantra_gmresba(A, b, 1, 1);
    x = vantra_nrsorgmresba(A, b, [], [], 1);
end
before = vantra_rss_kb();
for k = 1:1000
    x = vantra_gmresba(A, b, 1, 1);
    x = vantra_nrsorgmresba(A, b, [], [], 1);
    x = vantra_rifgmresab(A(1:1000, 1:500), b(1:1000), [], 1, 1);
end
after = vantra_rss_kb();
mprintf("resident set: %d kB before, %d kB after 1000 calls\n", before, after);
assert_checktrue(after - before < 20000);
