#!/usr/bin/env python3
"""Checks the direction of the #include "..." graph of app/ and platform/.

Layers, top to bottom: shell -> pages -> widget -> service -> model -> platform. A file may include
its own layer or any layer below it. A unit is a header and its source (same path without the
extension); no two units may reach each other. Prints every forbidden edge and one path of each
cycle, and exits 1 when it found any.

usage: check_includes.py [ROOT]      (ROOT: the repository, default: this script's parent folder)
       check_includes.py --self-test
"""
import os
import re
import sys

import tree_check

LAYERS = ['shell', 'pages', 'widget', 'service', 'model', 'platform']
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(rel):
    if rel == 'app/main.cpp' or rel.startswith('app/shell/'):
        return 'shell'
    for name in ('widget', 'service', 'model'):
        if rel.startswith('app/' + name + '/'):
            return name
    if rel.startswith('platform/'):
        return 'platform'
    return 'pages'   # app/ root, app/pages/, app/dashboard/ and any other page folder


def sources(root):
    for top in ('app', 'platform'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for f in sorted(files):
                if f.endswith(('.h', '.cpp')):
                    yield os.path.relpath(os.path.join(folder, f), root)


def resolve(root, rel, name, known):
    for base in (os.path.dirname(rel), 'app', 'platform'):
        candidate = os.path.normpath(os.path.join(base, name))
        if candidate in known:
            return candidate
    return None   # a system or generated header


def unit(rel):
    return os.path.splitext(rel)[0]


def check(root):
    files = sorted(sources(root))
    known = set(files)
    problems = []
    graph = {}     # unit -> {unit: "file:line"}
    for rel in files:
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as fh:
            for number, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, rel, m.group(1), known)
                if target is None or unit(target) == unit(rel):
                    continue
                where = '%s:%d' % (rel, number)
                src_layer, dst_layer = layer_of(rel), layer_of(target)
                if LAYERS.index(dst_layer) < LAYERS.index(src_layer):
                    problems.append('%s includes "%s": %s -> %s goes against shell -> pages -> widget '
                                    '-> service -> model -> platform' % (where, m.group(1),
                                                                         src_layer, dst_layer))
                graph.setdefault(unit(rel), {}).setdefault(unit(target), where)
    problems += cycles(graph)
    return problems


def cycles(graph):
    """One path around every strongly connected group of more than one unit (Tarjan)."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        work = [(v, iter(sorted(graph.get(v, {}))))]
        index[v] = low[v] = counter[0]; counter[0] += 1
        stack.append(v); on_stack.add(v)
        while work:
            node, edges = work[-1]
            advanced = False
            for w in edges:
                if w not in index:
                    index[w] = low[w] = counter[0]; counter[0] += 1
                    stack.append(w); on_stack.add(w)
                    work.append((w, iter(sorted(graph.get(w, {})))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    w = stack.pop(); on_stack.discard(w); group.append(w)
                    if w == node:
                        break
                if len(group) > 1:
                    groups.append(set(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    found = []
    for group in groups:
        start = min(group)
        path = shortest_cycle(graph, group, start)
        edges = ['%s -> %s (%s)' % (a, b, graph[a][b]) for a, b in zip(path, path[1:])]
        found.append('cycle of %d units: %s' % (len(group), '; '.join(edges)))
    return found


def shortest_cycle(graph, group, start):
    """The shortest path from start back to itself inside group (breadth first)."""
    previous, frontier = {start: None}, [start]
    while frontier:
        following = []
        for node in frontier:
            for w in sorted(graph.get(node, {})):
                if w == start:
                    path = [node]
                    while previous[path[-1]] is not None:
                        path.append(previous[path[-1]])
                    return list(reversed(path)) + [start]
                if w in group and w not in previous:
                    previous[w] = node
                    following.append(w)
        frontier = following
    return [start, start]


def self_test():
    # (files of a small tree, the texts every problem line must hold between them; none: passes)
    cases = [
        ({'app/widget/a.cpp': '#include "widget/a.h"\n#include "model/m.h"\n', 'app/widget/a.h': '',
          'app/model/m.h': '#include "format.h"\n', 'platform/format.h': '#include <QString>\n'}, []),
        ({'app/widget/title_bar.cpp': '#include "shell/lorenta_app.h"\n', 'app/shell/lorenta_app.h': ''},
         ['app/widget/title_bar.cpp:1', 'widget -> shell']),
        ({'app/model/m.cpp': '#include "widget/theme.h"\n', 'app/widget/theme.h': ''},
         ['app/model/m.cpp:1', 'model -> widget']),
        ({'platform/x.cpp': '#include "service/s.h"\n', 'app/service/s.h': ''}, ['platform -> service']),
        ({'app/a_page.cpp': '#include "b_page.h"\n', 'app/b_page.cpp': '#include "a_page.h"\n',
          'app/a_page.h': '', 'app/b_page.h': ''},
         ['cycle of 2 units', 'app/a_page -> app/b_page (app/a_page.cpp:1)', 'app/b_page -> app/a_page']),
        ({'app/pages/p.cpp': '#include "pages/q.h"\n', 'app/pages/q.h': '#include "x.h"\n',
          'app/x.h': '#include "pages/p.h"\n', 'app/pages/p.h': ''}, ['cycle of 3 units']),
    ]
    return tree_check.run_cases(cases, check)


if __name__ == '__main__':
    sys.exit(tree_check.main(check, self_test, 'include problem(s)', 'includes point one way, no cycles'))
