// make_example_form: writes the example questionnaire to the file named on the command line, with the
// program's own document code, so that the example in this folder can be made again after a change.

#include "examples/example_form.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.qnf\n", argv[0]);
        return 2;
    }
    CQuorinDoc document;
    if (!document.OnNewDocument())
        return 1;
    BuildExampleForm(document);
    return document.OnSaveDocument(argv[1]) ? 0 : 1;
}
