"""The frame both source-tree checks share: their self-test on small trees and their command line."""
import os
import sys
import tempfile


def run_cases(cases, check, exactly_one=False):
    """Writes each case's tree, checks it, and compares: no problem expected, or the texts expected (in one
    problem when exactly_one). Returns the exit code."""
    failed = 0
    for number, (tree, expected) in enumerate(cases, 1):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in tree.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), 'w') as fh:
                    fh.write(text)
            problems = check(root)
        joined = '\n'.join(problems)
        if not expected:
            ok = not problems
        else:
            ok = (len(problems) == 1 if exactly_one else bool(problems)) and all(e in joined for e in expected)
        if not ok:
            failed += 1
            print('case %d: expected %r, got:\n%s' % (number, expected or 'no problem', joined or '(none)'))
    print('%d of %d cases passed' % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


def main(check, self_test, what, clean):
    """`check.py [ROOT]` checks the tree (default: the repository), `check.py --self-test` checks the check."""
    argv = sys.argv
    if argv[1:] == ['--self-test']:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print('%d %s' % (len(problems), what))
        return 1
    print(clean)
    return 0
