"""Picks the form of an attribute from the keys of its definition."""

from .attributes import Child, Constant, Derived, Link, Scalar, Watch, Watcher
from .keyed import Children, Elements, Queue, Watchers

# Each form's class for a single attribute and for a keyed one.
FORMS = {
    "value": (Scalar, Elements),
    "ref": (Scalar, Elements),
    "link": (Link, None),
    "constant": (Constant, None),
    "watch": (Watch, None),
    "child": (Child, Children),
    "watcher": (Watcher, Watchers),
    "queue": (Queue, None),
}


def make_attribute(owner, name, definition):
    if not name.isidentifier():
        owner.type.fail(f"'{name}' is no name for an attribute")
    if isinstance(definition, str):
        definition = {"value": definition}
    forms = [form for form in FORMS if form in definition]
    if len(forms) != 1 or not isinstance(definition[forms[0]], str):
        owner.type.fail(f"attribute '{name}': needs a type as one of {', '.join(FORMS)}")
    form = forms[0]
    if not owner.type.is_object and form not in ("value", "ref", "constant"):
        owner.type.fail(f"attribute '{name}': a value holds no {form}")
    single, keyed = FORMS[form]
    chosen = Derived if "from" in definition else keyed if keyed and "key" in definition else single
    return chosen(owner, name, form, definition)
