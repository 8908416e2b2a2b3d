// Demos of the vantra toolbox.
function subdemolist = vantra_demos()
    demopath = get_absolute_file_path("vantra.dem.gateway.sce");
    subdemolist = ["Seven solvers on one least-squares problem", "all_commands.dem.sce"];
    subdemolist(:, 2) = demopath + subdemolist(:, 2);
endfunction
subdemolist = vantra_demos();
clear vantra_demos;
