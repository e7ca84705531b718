def page(results):
    raise NotImplementedError


def write_page(results, outdir, stem=None):
    raise NotImplementedError
