"""An ISO 7816-4 file tree with the selection rules that OpenSC relies on.

The card only reads its files: they are built at start-up from the bench's certificates,
and nothing the card is sent can change them.
"""

# Tags of the file control parameters (FCP) template that SELECT answers with.
FCP_TEMPLATE = 0x62
LIFE_CYCLE_ACTIVATED = 0x07


class File:
    def __init__(self, fid):
        self.fid = fid
        self.parent = None

    def path(self):
        """The file identifiers from the MF down to this file."""
        node, ids = self, []
        while node is not None:
            ids.append(node.fid)
            node = node.parent
        return list(reversed(ids))


class ElementaryFile(File):
    """A transparent EF: read with READ BINARY."""

    def __init__(self, fid, content):
        super().__init__(fid)
        self.content = bytes(content)

    def fcp(self):
        return _fcp(
            [
                (0x80, len(self.content).to_bytes(2, "big")),
                (0x82, b"\x01"),  # working EF, transparent
                (0x83, self.fid.to_bytes(2, "big")),
                # MyEID's access bytes: read always, update and delete never.
                (0x86, b"\x0f\xff\xff"),
                (0x8A, bytes([LIFE_CYCLE_ACTIVATED])),
            ]
        )


class DedicatedFile(File):
    def __init__(self, fid, name=b"", children=()):
        super().__init__(fid)
        self.name = bytes(name)
        self.children = []
        for child in children:
            self.add(child)

    def add(self, child):
        child.parent = self
        self.children.append(child)
        return child

    def child(self, fid):
        return next((c for c in self.children if c.fid == fid), None)

    def walk(self):
        yield self
        for child in self.children:
            if isinstance(child, DedicatedFile):
                yield from child.walk()
            else:
                yield child

    def fcp(self):
        fields = [(0x82, b"\x38"), (0x83, self.fid.to_bytes(2, "big"))]
        if self.name:
            fields.append((0x84, self.name))
        fields += [(0x86, b"\x00\x0f\xff"), (0x8A, bytes([LIFE_CYCLE_ACTIVATED]))]
        return _fcp(fields)


def _fcp(fields):
    body = b"".join(bytes([tag, len(value)]) + value for tag, value in fields)
    return bytes([FCP_TEMPLATE, len(body)]) + body


class FileNotFound(Exception):
    pass


class Selection:
    """The current DF and EF of one card session, and the SELECT variants of ISO 7816-4."""

    def __init__(self, mf):
        self.mf = mf
        self.df = mf
        self.ef = None

    def select(self, p1, data):
        """Selects by P1's method; returns the file or raises FileNotFound."""
        if p1 == 0x00:
            target = self._by_id(data)
        elif p1 == 0x01:
            target = self._child_of_type(data, DedicatedFile)
        elif p1 == 0x02:
            target = self._child_of_type(data, ElementaryFile)
        elif p1 == 0x03:
            target = self.df.parent or self.mf
        elif p1 == 0x04:
            target = self._by_name(data)
        elif p1 == 0x08:
            target = self._by_path(self.mf, data)
        elif p1 == 0x09:
            target = self._by_path(self.df, data)
        else:
            raise ValueError("unknown selection method")
        self._make_current(target)
        return target

    def _make_current(self, target):
        if isinstance(target, DedicatedFile):
            self.df, self.ef = target, None
        else:
            self.df, self.ef = target.parent, target

    def _by_id(self, data):
        if len(data) == 0:
            return self.mf
        fid = _fid(data)
        if fid == self.mf.fid:
            return self.mf
        # ISO 7816-4 lets a file identifier name a child of the current DF, the current
        # DF itself, or its parent; the MF's children are found from anywhere as a
        # courtesy to callers that lost track of the current DF.
        for candidate in (self.df.child(fid), self.df if self.df.fid == fid else None,
                          self.df.parent if self.df.parent and self.df.parent.fid == fid else None,
                          self.mf.child(fid)):
            if candidate is not None:
                return candidate
        raise FileNotFound()

    def _child_of_type(self, data, kind):
        found = self.df.child(_fid(data))
        if not isinstance(found, kind):
            raise FileNotFound()
        return found

    def _by_name(self, name):
        # A DF name may be given in part: the first DF whose name starts with it is meant.
        for node in self.mf.walk():
            if isinstance(node, DedicatedFile) and node.name and name and node.name.startswith(name):
                return node
        raise FileNotFound()

    def _by_path(self, start, data):
        if len(data) == 0 or len(data) % 2:
            raise FileNotFound()
        ids = [_fid(data[i:i + 2]) for i in range(0, len(data), 2)]
        node = start
        if ids[0] == self.mf.fid:
            node, ids = self.mf, ids[1:]
        elif ids[0] == start.fid and start.child(ids[0]) is None:
            ids = ids[1:]
        for fid in ids:
            if not isinstance(node, DedicatedFile):
                raise FileNotFound()
            node = node.child(fid)
            if node is None:
                raise FileNotFound()
        return node


def _fid(data):
    if len(data) != 2:
        raise FileNotFound()
    return int.from_bytes(data, "big")
