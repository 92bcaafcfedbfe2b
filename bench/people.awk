# People for the benchmarks: `n` of them with names in several scripts, in
# random order (always the same), as vCard 3.0 into the file `vcf` and, when
# `csv` is set, in abook's CSV layout (name, e-mail, phone, notes, nickname;
# every field quoted) into that file.
#
#   awk -v n=10000 -v vcf=people.vcf [-v csv=people.csv] -f bench/people.awk
BEGIN {
  srand(7);
  split("Smith Jones Müller García Østergaard Nguyen Kowalski O\x27Brien Rossi Dubois Tanaka Иванов Papadopoulos Fischer Silva", last, " ");
  split("Anna John Jürgen María Søren Linh Piotr Siobhán Giulia Émile Yuki Ольга Nikos Lena João", first, " ");
  # awk cuts bytes, not characters: the e-mail initials are spelled out.
  split("a j j m s l p s g e y o n l j", initial, " ");
  for (i = 0; i < n; i++) {
    l = last[int(rand() * 15) + 1] sprintf("%d", int(rand() * 100000));
    k = int(rand() * 15) + 1;
    f = first[k];
    mail = initial[k] "." i "@example.org";
    phone = sprintf("+1 555 %04d %04d", int(rand() * 10000), i % 10000);
    note = (i % 3 == 0) ? "Met at the conference, table " i : "";
    if (csv != "") printf "\"%s %s\",\"%s\",\"%s\",\"%s\",\"%s\"\n", f, l, mail, phone, note, f > csv;
    printf "BEGIN:VCARD\r\nVERSION:3.0\r\nN:%s;%s;;;\r\nFN:%s %s\r\nEMAIL;TYPE=INTERNET:%s\r\nTEL;TYPE=HOME:%s\r\nADR;TYPE=HOME:;;%d Main Street;Springfield;IL;%05d;\r\n", l, f, f, l, mail, phone, i % 999 + 1, i % 99999 > vcf;
    if (note != "") printf "NOTE:%s\r\n", note > vcf;
    printf "END:VCARD\r\n" > vcf;
  }
}
