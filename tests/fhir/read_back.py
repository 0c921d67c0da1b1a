"""Reads Bundles of the fhir format back against the json export of the same input.

    python3 read_back.py [--profile=PROFILE] [--patient-name=NAME] BUNDLE JSON [BUNDLE JSON ...]

Every Observation, in order, must be the value of a record and track of the json export
that is not null (numbers compared as their text), with its date (and the time of the
profile's time track, with its offset), its track's name, unit and code, and the backup
it came from; nothing else may be an Observation. The Patient comes first and the
Provenance last, naming every backup, what was left out and every Observation.
Prints "ok", or the first mismatch of each pair.
"""
import argparse
import json
import sys
import urllib.parse

VITAL_SIGNS = {'85353-1', '9279-1', '8867-4', '2708-6', '8310-5', '8302-2', '9843-4', '29463-7', '39156-5',
               '85354-9', '8480-6', '8462-4', '8478-0'}


def load(path):
    with open(path, encoding='utf-8') as f:
        return json.load(f, parse_float=str, parse_int=str)  # numbers as their text


def fhir_text(text):
    """A text as a FHIR string holds it: controls but tab, CR and LF as U+FFFD, a no-break space as a space."""
    return ''.join('\ufffd' if ord(c) < 0x20 and c not in '\t\r\n' else ' ' if c == '\xa0' else c for c in text)


def visible(text):
    return fhir_text(text).strip(' \t\r\n') != ''


def code_text(track, index):
    for text in (track['name'], track['key']):
        if visible(text):
            return fhir_text(text)
    return 'Track %d' % (index + 1)


def facts_of(profile, track):
    entries = profile.get('tracks', {}) if profile else {}
    if track['key'] in entries:
        return entries[track['key']]
    return entries.get(track['name'], {})


def records_counted(count):
    return '%d record%s without a calendar date left out' % (count, '' if count == 1 else 's')


def read_back(bundle_path, json_path, profile, patient_name):
    bundle, doc = load(bundle_path), load(json_path)
    tracks = doc['tracks']
    paths = [s['path'] for s in doc['sources']] if 'sources' in doc else None
    time_track = None
    if profile and 'time' in profile:
        named = profile['time']['track']
        time_track = next((t for t in tracks if t['key'] == named), None) or next(t for t in tracks if t['name'] == named)
    expected, left_out = [], {}
    for record in doc['records']:
        source = int(record.get('source', 0))
        if record['date'] is None:
            left_out[source] = left_out.get(source, 0) + 1
            continue
        effective = record['date']
        if time_track is not None and record[time_track['key']] is not None:
            effective += 'T%s:00%s' % (record[time_track['key']], profile['time']['offset'])
        for index, track in enumerate(tracks):
            value = record[track['key']]
            if value is None:
                continue
            kind = track['type']
            if kind in ('integer', 'real'):
                value = ('valueQuantity', value)
            elif kind == 'yesno':
                value = ('valueBoolean', value)
            elif kind == 'time':
                value = ('valueTime', value + ':00')
            elif visible(value):
                value = ('valueString', fhir_text(value))
            else:
                continue
            expected.append((record, source, effective, index, track, value))

    entries = [e['resource'] for e in bundle['entry']]
    patient, provenance = entries[0], entries[-1]
    observations = entries[1:-1]
    assert patient['resourceType'] == 'Patient' and provenance['resourceType'] == 'Provenance', 'Patient first, Provenance last'
    assert patient.get('name') == ([{'text': patient_name}] if patient_name else None), patient
    assert len(observations) == len(expected), (len(observations), len(expected))
    subject = {'reference': 'urn:uuid:' + patient['id']}
    for observation, (record, source, effective, index, track, (member, value)) in zip(observations, expected):
        where = (record['date'], track['key'], observation['id'])
        assert observation['resourceType'] == 'Observation' and observation['status'] == 'final', where
        assert observation['subject'] == subject, where
        assert observation['effectiveDateTime'] == effective, (where, observation['effectiveDateTime'], effective)
        path = paths[source] if paths else None
        if path is not None:
            assert observation['meta']['source'] == urllib.parse.quote(path, safe='/~'), (where, observation['meta'])
        facts = facts_of(profile, track)
        code = {'text': code_text(track, index)}
        if facts.get('code'):
            coding = {k: facts['code'][k] for k in ('system', 'code', 'display') if facts['code'].get(k)}
            code = {'coding': [coding], **code}
        assert observation['code'] == code, (where, observation['code'], code)
        vital = facts.get('code') and facts['code']['system'] == 'http://loinc.org' and facts['code']['code'] in VITAL_SIGNS
        assert ('category' in observation) == bool(vital), where
        values = [k for k in observation if k.startswith('value')]
        assert values == [member], (where, values, member)
        if member == 'valueQuantity':
            quantity = {'value': value}
            shown = facts.get('display') or facts.get('unit')
            if shown:
                quantity['unit'] = shown
            if facts.get('unit'):
                quantity.update(system='http://unitsofmeasure.org', code=facts['unit'])
            value = quantity
        assert observation[member] == value, (where, observation[member], value)

    targets = [t['reference'] for t in provenance['target']]
    assert targets == ['urn:uuid:' + r['id'] for r in [patient] + observations], 'the Provenance targets every resource'
    sources = [e['what']['display'] for e in provenance['entity'] if e['role'] == 'source']
    assert len(sources) == (len(paths) if paths else 1), sources
    for source, count in left_out.items():
        text = records_counted(count)
        named = [s for s in sources if paths is None or s.startswith(fhir_text(paths[source]) + ':')]
        assert any(text in s for s in named), (text, named)
    if not left_out:
        assert not any('without a calendar date' in s for s in sources), sources
    replaced = [e for e in provenance.get('entity', []) if e['role'] == 'revision']
    assert len(replaced) == len(doc.get('changed', [])), (len(replaced), doc.get('changed'))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--profile')
    parser.add_argument('--patient-name')
    parser.add_argument('pairs', nargs='+')
    args = parser.parse_args()
    profile = None
    if args.profile:
        with open(args.profile, encoding='utf-8') as f:
            profile = json.load(f)
    failed = False
    for bundle, export in zip(args.pairs[::2], args.pairs[1::2]):
        try:
            read_back(bundle, export, profile, args.patient_name)
        except AssertionError as problem:
            failed = True
            print('%s: %s' % (bundle, str(problem)[:2000]))
    print('failed' if failed else 'ok')
    return 1 if failed else 0


sys.exit(main())
