// <-- CLI SHELL MODE -->
// Every example of the help pages (help/en_US/*.xml, <programlisting
// role="example">) runs without error, each in its own function scope. An
// example that asks for the solve report (a fourth result, info) runs only
// when the commands provide it.
pages = findfiles(get_absolute_file_path("help_examples.tst") + "../../help/en_US", "*.xml");
assert_checkequal(size(pages, "*"), 9);
function vantra_run_example(code)
    execstr(code);
endfunction
has_info = execstr("[a1, a2, a3, a4] = vantra_gmresba(sparse(1), 1);", "errcatch") == 0;
root = get_absolute_file_path("help_examples.tst") + "../../help/en_US/";
ran = 0;
for k = 1:size(pages, "*")
    doc = xmlRead(root + pages(k));
    blocks = xmlXPath(doc, "//db:programlisting[@role=''example'']", ["db", "http://docbook.org/ns/docbook"]);
    if size(blocks, "*") == 0 then
        error(msprintf("%s has no example", pages(k)));
    end
    for j = 1:size(blocks, "*")
        code = blocks(j).content;
        if ~has_info & grep(code, "/\binfo\b/", "r") <> [] then
            mprintf("%s, example %d: skipped (asks for the solve report)\n", pages(k), j);
            continue;
        end
        mprintf("%s, example %d\n", pages(k), j);
        ierr = execstr("vantra_run_example(code)", "errcatch");
        if ierr <> 0 then
            error(msprintf("%s, example %d failed: %s", pages(k), j, strcat(lasterror(), " ")));
        end
        ran = ran + 1;
    end
    xmlDelete(doc);
end
mprintf("%d examples ran\n", ran);
assert_checktrue(ran >= 8);
